/*
 * Screens the settings file before the recursive XML reader opens it. checkSettingsFile refuses an
 * oversized file by its size on disk, and otherwise loads the bytes and hands them to
 * scanSettingsBytes. That scan tests size, then nesting depth through xmlElementDepth, then stray
 * processing instructions, and the first failure decides the code. A refused file is renamed
 * beside itself, and a failed rename marks the result as not openable.
 */
#include "app/SettingsFileCheck.h"

namespace tova
{

namespace
{
// A match that would run past end fails, so callers never read beyond the buffer.
bool startsWith(const char* p, const char* end, const char* text)
{
    for (; *text != 0; ++p, ++text)
        if (p >= end || *p != *text)
            return false;
    return true;
}

// The position after the first `text` at or after p, or end.
const char* skipPast(const char* p, const char* end, const char* text)
{
    for (; p < end; ++p)
        if (startsWith(p, end, text))
            return p + std::strlen(text);
    return end;
}

// The declaration is the only processing instruction the program writes; one inside an element
// can keep the XML parser looping for good.
bool instructionAfterDeclaration(const char* p, const char* end)
{
    // Only a "<?" that comes first, after leading whitespace, counts as the declaration. For
    // "<?xml?><a><?x?></a>" the scan skips the declaration, then finds the "<?x" and returns true.
    while (p < end && juce::CharacterFunctions::isWhitespace(juce::juce_wchar(*p)))
        ++p;
    if (startsWith(p, end, "<?"))
        p = skipPast(p + 2, end, "?>");
    for (; p < end; ++p)
        if (startsWith(p, end, "<?"))
            return true;
    return false;
}

// The phrase goes inside the message's parentheses. Ok gives an empty string, but it is never used
// for Ok.
juce::String codeText(SettingsFileCode code)
{
    switch (code)
    {
    case SettingsFileCode::TooLarge:
        return "it is larger than 1 MB";
    case SettingsFileCode::TooDeep:
        return "its elements are nested too deeply";
    case SettingsFileCode::Unreadable:
        return "it cannot be read";
    case SettingsFileCode::Instruction:
        return "it holds markup the program never writes";
    case SettingsFileCode::Ok:
        break;
    }
    return {};
}
} // namespace

// Tags are counted in one pass. For "<a><b/><c></c></a>": <a> gives deepest 1 and depth 1; <b/>
// gives deepest 2 while depth stays 1; <c> gives depth 2; the closers bring depth back to 0, so
// the result is 2.
int xmlElementDepth(const char* bytes, size_t size, int limit)
{
    const char* p = bytes;
    const char* const end = bytes + size;
    int depth = 0, deepest = 0;
    while (p < end)
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }
        if (startsWith(p, end, "<!--"))
            p = skipPast(p + 4, end, "-->");
        else if (startsWith(p, end, "<![CDATA["))
            p = skipPast(p + 9, end, "]]>");
        else if (startsWith(p, end, "<?") || startsWith(p, end, "<!"))
            p = skipPast(p + 2, end, ">");
        else
        {
            const bool closing = startsWith(p, end, "</");
            // To the tag's end, stepping over quoted attribute values.
            char quote = 0, last = 0;
            for (++p; p < end; ++p)
            {
                if (quote != 0)
                {
                    if (*p == quote)
                        quote = 0;
                }
                else if (*p == '"' || *p == '\'')
                    quote = *p;
                else if (*p == '>' || *p == '<') // '<': a tag left open, counted as such
                    break;
                else if (!juce::CharacterFunctions::isWhitespace(juce::juce_wchar(*p)))
                    last = *p;
            }
            if (p < end && *p == '>')
                ++p;
            if (closing)
            {
                // Clamped at zero so stray closing tags cannot lower the depth counted for later
                // elements.
                depth = std::max(0, depth - 1);
                continue;
            }
            deepest = std::max(deepest, depth + 1);
            if (last != '/') // "<a/>" opens and closes at once
                ++depth;
            // An early return only shows the result is over the limit, not the true deepest
            // nesting.
            if (deepest > limit)
                return deepest;
        }
    }
    return deepest;
}

SettingsFileCode scanSettingsBytes(const char* bytes, size_t size)
{
    // The size test comes first, so an oversized buffer is never walked.
    if (juce::int64(size) > kMaxSettingsBytes)
        return SettingsFileCode::TooLarge;
    if (xmlElementDepth(bytes, size, kMaxSettingsDepth) > kMaxSettingsDepth)
        return SettingsFileCode::TooDeep;
    if (instructionAfterDeclaration(bytes, bytes + size))
        return SettingsFileCode::Instruction;
    return SettingsFileCode::Ok;
}

SettingsFileCheck checkSettingsFile(const juce::File& file)
{
    SettingsFileCheck result;
    // A missing file passes as Ok with no message.
    if (!file.existsAsFile())
        return result;

    // The size is read from the file system, so an oversized file is never loaded into memory.
    if (file.getSize() > kMaxSettingsBytes)
        result.code = SettingsFileCode::TooLarge;
    else
    {
        juce::MemoryBlock bytes;
        result.code = file.loadFileAsData(bytes)
                          ? scanSettingsBytes(static_cast<const char*>(bytes.getData()), bytes.getSize())
                          : SettingsFileCode::Unreadable;
    }
    if (result.code == SettingsFileCode::Ok)
        return result;

    // Kept beside the original rather than deleted: the user may want it back.
    const auto aside =
        file.getSiblingFile(file.getFileName() + kCorruptSettingsSuffix).getNonexistentSibling(false);
    // getNonexistentSibling picks a free name when a ".corrupt" file already exists there.
    if (file.moveFileTo(aside))
    {
        result.movedTo = aside;
        result.message = "The settings file could not be used (" + codeText(result.code) +
                         ") and was moved aside to " + aside.getFullPathName() +
                         ".\nTova Rizi starts with default settings.";
    }
    else
    {
        result.openable = false;
        result.message =
            "The settings file " + file.getFullPathName() + " could not be used (" + codeText(result.code) +
            ") and could not be moved aside.\nTova Rizi runs with default settings and saves none.";
    }
    return result;
}

} // namespace tova
