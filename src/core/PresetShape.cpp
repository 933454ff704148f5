/*
 * Scans a preset's UTF-8 text once, left to right, to check that it has the plain XML shape a
 * preset can have before any tree is built. checkPresetShape first refuses text over the byte
 * limit. It then hands a std::string copy to ShapeScanner, whose run loop dispatches on each '<'
 * to the comment, processing-instruction, closing-tag and start-tag handling. All of that handling
 * advances one shared position and nesting depth. An empty result means the shape passed; any
 * other string names the first problem met.
 */
#include "core/PresetShape.h"

#include <cstring>
#include <string>

namespace tova
{

namespace
{

bool isNameChar(char c)
{
    // The cast through uint8_t keeps bytes of multi-byte UTF-8 sequences non-negative, so they are
    // tested as code points 128 to 255 rather than sign-extended values.
    return juce::CharacterFunctions::isLetterOrDigit(juce::juce_wchar(uint8_t(c))) || c == '_' || c == '-' ||
           c == ':' || c == '.';
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A single pass over the text with an explicit depth counter: nothing here recurses.
class ShapeScanner
{
public:
    ShapeScanner(const std::string& s, int maxDepth) : text(s), limit(maxDepth) {}

    juce::String run()
    {
        skipSpace();
        if (starts("<?xml") && !skipPast("?>"))
            return "the XML declaration does not end";
        bool rootSeen = false;
        while (pos < text.size())
        {
            if (text[pos] != '<')
            {
                // Only whitespace may precede the root element; once it has opened, any text
                // passes, with each '&' still checked.
                if (!rootSeen && !isSpace(text[pos]))
                    return "text before the first element";
                if (text[pos] == '&' && !entity())
                    return "an unknown entity";
                ++pos; // text between elements
                continue;
            }
            if (starts("<!--"))
            {
                if (!skipPast("-->"))
                    return "a comment does not end";
                continue;
            }
            if (starts("<?"))
            {
                // Inside an element the XML parser can loop for good on one (followed by text).
                if (depth > 0)
                    return "a processing instruction inside an element, which a preset never holds";
                if (!skipPast("?>"))
                    return "a processing instruction does not end";
                continue;
            }
            if (starts("<!"))
                return "a DTD or CDATA section, which a preset never holds";
            if (starts("</"))
            {
                if (depth == 0)
                    return "a closing tag without its element";
                if (const auto problem = closingTag(); problem.isNotEmpty())
                    return problem;
                // Returning as soon as depth falls back to zero leaves whatever follows the root
                // unscanned, so "<Preset></Preset>x" passes.
                if (--depth == 0)
                    return {}; // the root element is complete; the parser reads no further
                continue;
            }
            if (rootSeen && depth == 0)
                return {};
            rootSeen = true;
            if (const auto problem = startTag(); problem.isNotEmpty())
                return problem;
            // Depth is compared after startTag has counted the tag, so with a limit of 16 the
            // seventeenth nested open tag is refused.
            if (depth > limit)
                return "elements nested deeper than " + juce::String(limit) + " levels";
            // The root was self-closing, as in "<Preset/>", since startTag left depth at zero.
            if (depth == 0)
                return {}; // an empty root element
        }
        // Reaching the end after the root opened means some element never closed; without a root,
        // only whitespace, comments or a declaration were present.
        return rootSeen ? "elements that do not end" : "no element";
    }

private:
    // std::string::compare clips the length at the end of text, so a prefix running past the end
    // simply fails to match.
    bool starts(const char* s) const { return text.compare(pos, std::strlen(s), s) == 0; }

    // Moves pos just past the first occurrence of s at or after pos; on failure pos is left where
    // it was.
    bool skipPast(const char* s)
    {
        const auto end = text.find(s, pos);
        if (end == std::string::npos)
            return false;
        pos = end + std::strlen(s);
        return true;
    }

    void skipSpace()
    {
        while (pos < text.size() && isSpace(text[pos]))
            ++pos;
    }

    // The five named entities and short character references, left on their last character. The
    // parser reads any other '&' to the next ';' anywhere in the text, which could hide markup.
    bool entity()
    {
        for (const char* named : {"&amp;", "&quot;", "&apos;", "&lt;", "&gt;"})
            if (starts(named))
            {
                // Stopping on the entity's last character lets the caller's own ++pos step past
                // it.
                pos += std::strlen(named) - 1;
                return true;
            }
        // Character references are decimal "&#65;" or hexadecimal "&#x41;".
        size_t p = pos + 1;
        if (p >= text.size() || text[p] != '#')
            return false;
        ++p;
        const bool hex = p < text.size() && (text[p] == 'x' || text[p] == 'X');
        if (hex)
            ++p;
        const auto digitsStart = p;
        // At most 7 digits are taken, so an eighth digit sits where ';' is required and the
        // reference is refused.
        while (p < text.size() && p - digitsStart < 7 &&
               (hex ? juce::CharacterFunctions::getHexDigitValue(juce::juce_wchar(uint8_t(text[p]))) >= 0
                    : (text[p] >= '0' && text[p] <= '9')))
            ++p;
        // An empty reference such as "&#;" or "&#x;" is refused here too.
        if (p == digitsStart || p >= text.size() || text[p] != ';')
            return false;
        pos = p;
        return true;
    }

    bool name()
    {
        const auto start = pos;
        while (pos < text.size() && isNameChar(text[pos]))
            ++pos;
        // True only when at least one name character was consumed.
        return pos > start;
    }

    juce::String closingTag()
    {
        pos += 2;
        if (!name())
            return "a closing tag without a name";
        skipSpace();
        if (pos >= text.size() || text[pos] != '>')
            return "a closing tag that does not end";
        ++pos;
        return {};
    }

    juce::String startTag()
    {
        ++pos;
        if (!name())
            return "a tag without a name";
        for (;;)
        {
            const auto before = pos;
            skipSpace();
            if (starts("/>"))
            {
                // A self-closing tag opens no level, so depth is left unchanged.
                pos += 2;
                return {};
            }
            if (starts(">"))
            {
                ++pos;
                ++depth;
                return {};
            }
            // An unchanged pos means nothing separated this attribute from the previous token, so
            // '<Reg a="1"b="2">' is refused.
            if (pos == before || !name())
                return "a malformed tag";
            skipSpace();
            if (!starts("="))
                return "an attribute without a value";
            ++pos;
            skipSpace();
            if (pos >= text.size() || (text[pos] != '"' && text[pos] != '\''))
                return "an attribute value without quotes";
            const char quote = text[pos++];
            // Inside quotes '<' and '>' pass as plain text; only '&' is checked.
            while (pos < text.size() && text[pos] != quote)
            {
                if (text[pos] == '&' && !entity())
                    return "an unknown entity";
                ++pos;
            }
            if (pos >= text.size())
                return "an attribute value that does not end";
            ++pos;
        }
    }

    // A reference only: the std::string must outlive the scanner, which checkPresetShape ensures
    // by keeping its local copy alive for the whole run call.
    const std::string& text;
    const int limit;
    size_t pos = 0;
    int depth = 0;
};

} // namespace

juce::String checkPresetShape(const juce::String& text, int64_t maxBytes, int maxDepth)
{
    // The size is counted in UTF-8 bytes, the same unit as the std::string the scanner walks.
    if (int64_t(text.getNumBytesAsUTF8()) > maxBytes)
        return "larger than a preset can be";
    const std::string utf8 = text.toStdString();
    return ShapeScanner(utf8, maxDepth).run();
}

} // namespace tova
