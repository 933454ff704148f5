/*
 * Prints curves as fixed-width text and parses them back from spaced, comma-separated or
 * line-broken numbers. A result is only copied into the caller's curve after all 128 values pass,
 * so a failure leaves it unchanged.
 */
#include "core/CurveText.h"

namespace tova
{

namespace
{
constexpr int kValuesPerLine = 16;
constexpr int kMaxDigits = 3;
} // namespace

juce::String curveToText(const Curve& curve)
{
    juce::String text;
    for (int i = 0; i < kCurvePoints; ++i)
    {
        // Each value is right-aligned in three characters, so 5 prints as "  5". A newline follows
        // every 16th value, giving 8 lines that end in a newline.
        text << juce::String(int(curve[size_t(i)])).paddedLeft(' ', kMaxDigits);
        text << ((i + 1) % kValuesPerLine == 0 ? "\n" : " ");
    }
    return text;
}

bool curveFromWords(const juce::StringArray& values, Curve& curve, juce::String& error)
{
    if (values.size() != kCurvePoints)
    {
        error = "A curve has 128 values, " + juce::String(values.size()) + " given";
        return false;
    }
    Curve parsed{};
    for (int i = 0; i < kCurvePoints; ++i)
    {
        const auto& v = values[i];
        // The length check refuses "0127" even though its value is 127. Only the digits 0-9 are
        // accepted, so signs, decimals and other characters such as ";" fail here. The index
        // reported in the message counts from 0.
        if (v.isEmpty() || v.length() > kMaxDigits || !v.containsOnly("0123456789") ||
            v.getIntValue() > kCurveMax)
        {
            error = "Value " + juce::String(i) + " (" + v.quoted() + ") is not a number from 0 to 127";
            return false;
        }
        parsed[size_t(i)] = uint8_t(v.getIntValue());
    }
    curve = parsed;
    return true;
}

bool curveFromText(const juce::String& text, Curve& curve, juce::String& error)
{
    juce::StringArray values;
    // Adjacent separators, as in "1, 2" or a trailing newline, leave empty tokens.
    // removeEmptyStrings drops them before the count check.
    values.addTokens(text, " \t\r\n,", "");
    values.removeEmptyStrings();
    return curveFromWords(values, curve, error);
}

} // namespace tova
