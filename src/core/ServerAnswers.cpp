/*
 * Reads and writes the server's text answers. answerText first turns raw bytes into text with
 * every malformed UTF-8 byte replaced, so the parsers only ever see well-formed text. A firmware
 * check answer carries five bar-separated fields inside a hidden input's value, and a usage log
 * answer carries yes/no values after two markers. The format functions write the same markers and
 * layout the parse functions search for, so a formatted answer parses back.
 */
#include "core/ServerAnswers.h"

#include <string>

namespace tova
{
namespace
{
constexpr const char* kInfoMarker = "id=\"newFwInfos\" value=\"";
constexpr const char* kInfoEnd = "\" />";
constexpr const char* kMustUpdateMarker = "id=\"mustUpdateApp\" value=\"";
constexpr const char* kNewAppMarker = "id=\"newAppAvailable\" value=\"";
// An answer of 10 characters or fewer fails the check before any marker search.
constexpr int kShortestAnswer = 11; // ten characters or fewer is no answer
constexpr int kFieldCount = 5;

// Split at every bar, keeping empty fields (two adjacent bars give one empty field).
juce::StringArray splitFields(const juce::String& text)
{
    // Example: "a||b|" gives the four fields "a", "", "b" and "".
    juce::StringArray fields;
    auto rest = text;
    for (;;)
    {
        const int bar = rest.indexOfChar('|');
        if (bar < 0)
            break;
        fields.add(rest.substring(0, bar));
        rest = rest.substring(bar + 1);
    }
    fields.add(rest);
    return fields;
}

// The length of the well-formed UTF-8 sequence at p (RFC 3629: no overlong forms, no surrogates,
// nothing above U+10FFFF), or 0 when there is none. NUL counts as malformed: it would end the text.
size_t strictUtf8Length(const unsigned char* p, size_t available)
{
    // A zero byte is outside both the ASCII range and every lead-byte range, so it gives 0 and
    // becomes "?".
    const unsigned char c = p[0];
    if (c >= 0x01 && c < 0x80)
        return 1;
    size_t length = 0;
    // Leads C0 and C1 are left out because they could only start overlong forms, and leads F5 to
    // FF start nothing valid.
    unsigned char low = 0x80, high = 0xBF; // the second byte's range
    if (c >= 0xC2 && c <= 0xDF)
        length = 2;
    else if (c >= 0xE0 && c <= 0xEF)
    {
        length = 3;
        // After E0 the second byte must be A0 or more, which rules out overlong three-byte forms;
        // after ED it must be at most 9F, which rules out the surrogates.
        low = c == 0xE0 ? 0xA0 : 0x80;
        high = c == 0xED ? 0x9F : 0xBF;
    }
    else if (c >= 0xF0 && c <= 0xF4)
    {
        length = 4;
        // After F0 the second byte must be 90 or more (no overlong forms); after F4 it must be at
        // most 8F, so nothing above U+10FFFF is accepted.
        low = c == 0xF0 ? 0x90 : 0x80;
        high = c == 0xF4 ? 0x8F : 0xBF;
    }
    // available is checked before p[1] is read, so a sequence cut off at the end of the buffer is
    // never read past.
    if (length == 0 || available < length || p[1] < low || p[1] > high)
        return 0;
    // Bytes after the second only need the 10xxxxxx continuation form; for example E2 82 AC gives
    // 3.
    for (size_t k = 2; k < length; ++k)
        if ((p[k] & 0xC0) != 0x80)
            return 0;
    return length;
}

// Whether the text after the marker begins with "yes".
bool saysYes(const juce::String& answer, const char* marker)
{
    if (!answer.contains(marker))
        return false;
    // Only the first occurrence of the marker counts; its value must begin with "yes".
    return answer.fromFirstOccurrenceOf(marker, false, false).startsWith("yes");
}

juce::String fieldText(const juce::String& text)
{
    // A bar would start a new field, the closing quote would end the info part early, and an
    // empty field would merge with its neighbour's bar.
    const auto field = text.replace("|", "/").replace("\" />", "\"/>").trim();
    // "-" keeps the field present, since the parser collapses "||" before splitting.
    return field.isEmpty() ? juce::String("-") : field;
}
} // namespace

juce::String answerText(const void* data, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::string text;
    text.reserve(size);
    for (size_t i = 0; i < size;)
    {
        // A malformed byte costs one "?" and scanning resumes at the next byte, so a lone C3
        // followed by 41 gives "?A".
        const size_t length = strictUtf8Length(bytes + i, size - i);
        if (length == 0)
        {
            text += '?';
            ++i;
            continue;
        }
        text.append(reinterpret_cast<const char*>(bytes + i), length);
        i += length;
    }
    // The buffer now holds only well-formed sequences and no NUL.
    return juce::String::fromUTF8(text.data(), int(text.size()));
}

bool FirmwareInfo::available() const
{
    // Every one of the four values must be set; a version of 0 also covers a non-numeric or
    // non-finite version field.
    return version != 0.0f && note.isNotEmpty() && whatsNew.isNotEmpty() && length > 0;
}

std::optional<FirmwareInfo> parseFirmwareAnswer(const juce::String& answer)
{
    if (answer.length() < kShortestAnswer || !answer.contains(kInfoMarker))
        return std::nullopt;
    // The value runs from the marker to the first closing tag. Doubled bars are collapsed before
    // splitting, so an empty field vanishes and changes the count instead of counting as a field.
    const auto info = answer.fromFirstOccurrenceOf(kInfoMarker, false, false)
                          .upToFirstOccurrenceOf(kInfoEnd, false, false)
                          .replace("||", "|")
                          .trim();
    const auto fields = splitFields(info);
    // Anything other than exactly five fields fails the whole check.
    if (fields.size() != kFieldCount)
        return std::nullopt;
    FirmwareInfo firmware;
    firmware.version = fields[0].getFloatValue();
    // A non-finite version is stored as 0 so that available() turns it down.
    if (!std::isfinite(firmware.version))
        firmware.version = 0.0f;
    firmware.note = fields[1];
    firmware.whatsNew = fields[2];
    // A non-numeric length reads as 0, which available() also refuses.
    firmware.length = fields[3].getIntValue();
    firmware.checksum = fields[4].getIntValue();
    return firmware;
}

juce::String formatFirmwareAnswer(const FirmwareInfo& info)
{
    // The version is written with one decimal (2.1f gives "2.1"). Only the two texts go through
    // fieldText; the numbers cannot contain a bar.
    const auto fields = juce::String::formatted("%.1f", double(info.version)) + "|" + fieldText(info.note) +
                        "|" + fieldText(info.whatsNew) + "|" + juce::String(info.length) + "|" +
                        juce::String(info.checksum);
    return "<html><body><input type=\"hidden\" " + juce::String(kInfoMarker) + fields + kInfoEnd +
           "</body></html>\n";
}

UsageLogNotice parseUsageLogAnswer(const juce::String& answer)
{
    // When both markers say yes, MustUpdateApp wins.
    if (saysYes(answer, kMustUpdateMarker))
        return UsageLogNotice::MustUpdateApp;
    if (saysYes(answer, kNewAppMarker))
        return UsageLogNotice::NewAppAvailable;
    return UsageLogNotice::None;
}

juce::String formatUsageLogAnswer(bool mustUpdateApp, bool newAppAvailable)
{
    auto input = [](const char* marker, bool yes)
    { return "<input type=\"hidden\" " + juce::String(marker) + (yes ? "yes" : "no") + "\" />"; };
    return "<html><body>" + input(kMustUpdateMarker, mustUpdateApp) + input(kNewAppMarker, newAppAvailable) +
           "</body></html>\n";
}

juce::String usageLogNoticeText(UsageLogNotice notice, const juce::String& productPage)
{
    switch (notice)
    {
    case UsageLogNotice::MustUpdateApp:
        return "The firmware version of the connected Tova is not supported by this version of Tova Rizi. "
               "Please update your Tova plus software to the latest version";
    case UsageLogNotice::NewAppAvailable:
        return "A new version of Tova Rizi is available, please visit ZAN website at " + productPage +
               " to download the latest version";
    case UsageLogNotice::None:
        break;
    }
    // None gives an empty text.
    return {};
}

} // namespace tova
