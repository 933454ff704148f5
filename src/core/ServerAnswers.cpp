#include "core/ServerAnswers.h"

namespace tova
{
namespace
{
constexpr const char* kInfoMarker = "id=\"newFwInfos\" value=\"";
constexpr const char* kInfoEnd = "\" />";
constexpr const char* kMustUpdateMarker = "id=\"mustUpdateApp\" value=\"";
constexpr const char* kNewAppMarker = "id=\"newAppAvailable\" value=\"";
constexpr int kShortestAnswer = 11; // ten characters or fewer is no answer
constexpr int kFieldCount = 5;

// Split at every bar, keeping empty fields (two adjacent bars give one empty field).
juce::StringArray splitFields(const juce::String& text)
{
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

// Whether the text after the marker begins with "yes".
bool saysYes(const juce::String& answer, const char* marker)
{
    if (!answer.contains(marker))
        return false;
    return answer.fromFirstOccurrenceOf(marker, false, false).startsWith("yes");
}

juce::String fieldText(const juce::String& text)
{
    // A bar would start a new field, the closing quote would end the info part early, and an
    // empty field would merge with its neighbour's bar.
    const auto field = text.replace("|", "/").replace("\" />", "\"/>").trim();
    return field.isEmpty() ? juce::String("-") : field;
}
} // namespace

bool FirmwareInfo::available() const
{
    return version != 0.0f && note.isNotEmpty() && whatsNew.isNotEmpty() && length > 0;
}

std::optional<FirmwareInfo> parseFirmwareAnswer(const juce::String& answer)
{
    if (answer.length() < kShortestAnswer || !answer.contains(kInfoMarker))
        return std::nullopt;
    const auto info = answer.fromFirstOccurrenceOf(kInfoMarker, false, false)
                          .upToFirstOccurrenceOf(kInfoEnd, false, false)
                          .replace("||", "|")
                          .trim();
    const auto fields = splitFields(info);
    if (fields.size() != kFieldCount)
        return std::nullopt;
    FirmwareInfo firmware;
    firmware.version = fields[0].getFloatValue();
    if (!std::isfinite(firmware.version))
        firmware.version = 0.0f;
    firmware.note = fields[1];
    firmware.whatsNew = fields[2];
    firmware.length = fields[3].getIntValue();
    firmware.checksum = fields[4].getIntValue();
    return firmware;
}

juce::String formatFirmwareAnswer(const FirmwareInfo& info)
{
    const auto fields = juce::String::formatted("%.1f", double(info.version)) + "|" + fieldText(info.note) +
                        "|" + fieldText(info.whatsNew) + "|" + juce::String(info.length) + "|" +
                        juce::String(info.checksum);
    return "<html><body><input type=\"hidden\" " + juce::String(kInfoMarker) + fields + kInfoEnd +
           "</body></html>\n";
}

UsageLogNotice parseUsageLogAnswer(const juce::String& answer)
{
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
    return {};
}

} // namespace tova
