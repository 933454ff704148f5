#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace tova
{

// A server's text answer from its bytes, read as UTF-8: every byte that is not part of a
// well-formed sequence (and every NUL) becomes "?", so no malformed sequence reaches the
// framework's string functions or the parsers.
juce::String answerText(const void* data, size_t size);

// The five values of a firmware check answer.
struct FirmwareInfo
{
    float version = 0.0f;
    juce::String note; // must not be empty; not used further
    juce::String whatsNew;
    int length = 0;   // image size in bytes
    int checksum = 0; // byte sum of the image modulo 256

    // The answer names a firmware that can be downloaded. A size below one byte names none.
    bool available() const;
};

// The info part of a check answer: five fields, or nothing when the answer is too short or has
// any other number of fields (the check failed).
std::optional<FirmwareInfo> parseFirmwareAnswer(const juce::String& answer);
// The answer as the server writes it. Bars in the texts would split fields, so they are dropped.
juce::String formatFirmwareAnswer(const FirmwareInfo& info);

// What the usage log's answer asks the program to tell the user.
enum class UsageLogNotice
{
    None,
    MustUpdateApp,   // the keyboard's firmware needs a newer application
    NewAppAvailable, // a newer application exists
};

UsageLogNotice parseUsageLogAnswer(const juce::String& answer);
juce::String formatUsageLogAnswer(bool mustUpdateApp, bool newAppAvailable);
constexpr const char* kUsageLogNoticeTitle = "Tova Rizi Update";
juce::String usageLogNoticeText(UsageLogNotice notice, const juce::String& productPage);

// The product name when the server cannot be reached; it names no device type.
constexpr const char* kUnknownProductName = "unknwon";

} // namespace tova
