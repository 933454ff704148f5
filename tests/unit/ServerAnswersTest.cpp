/*
 * Tests the parsing of server answers. parseFirmwareAnswer finds the value of the hidden input
 * with id newFwInfos and splits it on bars into version, note, what's new, length and checksum.
 * formatFirmwareAnswer writes a page that must read back through that parser. parseUsageLogAnswer
 * maps yes-valued markers to a notice, and usageLogNoticeText words that notice. answerText
 * decodes raw bytes as UTF-8 and turns malformed input into question marks.
 */
#include "core/ServerAnswers.h"

#include <gtest/gtest.h>

using namespace tova;

namespace
{
// Wraps a field string in the smallest page parseFirmwareAnswer accepts, so each case varies only
// the fields.
juce::String answerWith(const juce::String& info)
{
    return "<html><input type=\"hidden\" id=\"newFwInfos\" value=\"" + info + "\" /></html>";
}
} // namespace

TEST(FirmwareAnswer, FiveFieldsAreParsed)
{
    struct Case
    {
        const char* info;
        float version;
        const char* note;
        const char* whatsNew;
        int length, checksum;
        bool available;
    };
    // Surrounding whitespace is trimmed (2.2 and 17 in the second case), and text that is not a
    // number reads as 0 rather than failing. In these cases available() holds only when both the
    // version and the length are above zero, e.g. abc with length 12 is not available.
    const Case cases[] = {
        {"2.3|x|fixes||1234|56", 2.3f, "x", "fixes", 1234, 56, true}, // the double bar is one separator
        {"  2.2|rel|Faster keys|49148|17 \n", 2.2f, "rel", "Faster keys", 49148, 17, true},
        {"0|none|none|0|0", 0.0f, "none", "none", 0, 0, false},
        {"abc|n|w|12|3", 0.0f, "n", "w", 12, 3, false},   // no number: version 0
        {"2.4|n|w|x|y", 2.4f, "n", "w", 0, 0, false},     // no size
        {"2.4|n|w|-50|3", 2.4f, "n", "w", -50, 3, false}, // a negative size names no image
        {"2.4|n|multi\nline|100|3", 2.4f, "n", "multi\nline", 100, 3, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.info);
        const auto info = parseFirmwareAnswer(answerWith(c.info));
        // ASSERT ends the whole test on the first case that fails to parse, so the field checks
        // never read an empty optional.
        ASSERT_TRUE(info.has_value());
        EXPECT_FLOAT_EQ(info->version, c.version);
        EXPECT_EQ(info->note, c.note);
        EXPECT_EQ(info->whatsNew, c.whatsNew);
        EXPECT_EQ(info->length, c.length);
        EXPECT_EQ(info->checksum, c.checksum);
        EXPECT_EQ(info->available(), c.available);
    }
}

TEST(FirmwareAnswer, FailedChecks)
{
    // Every case must fail: after runs of bars merge, anything other than exactly five fields is
    // rejected, as is a page without the marker.
    const juce::String cases[] = {
        "",
        "0123456789",                       // ten characters are no answer
        answerWith("2.3|x|fixes|1234|56|"), // a trailing bar makes six fields
        answerWith("2.3|x|fixes|1234"),
        answerWith("2.4||w|100|3"), // the double bar merges: four fields
        answerWith(""),
        "<html>no firmware information here</html>",
    };
    for (const auto& answer : cases)
    {
        SCOPED_TRACE(answer);
        EXPECT_FALSE(parseFirmwareAnswer(answer).has_value());
    }
}

TEST(FirmwareAnswer, WhatTheServerWritesReadsBack)
{
    FirmwareInfo written;
    written.version = 2.2f;
    // After the round trip, a bar in a text comes back as a slash and the quote, space, slash and
    // angle sequence loses its space, so neither can split a field or end the value early.
    written.note = "release|candidate"; // a bar would split the field
    written.whatsNew = "Quieter keys\" /> and more";
    written.length = 49148;
    written.checksum = 201;
    const auto read = parseFirmwareAnswer(formatFirmwareAnswer(written));
    ASSERT_TRUE(read.has_value());
    EXPECT_FLOAT_EQ(read->version, 2.2f);
    EXPECT_EQ(read->note, "release/candidate");
    EXPECT_EQ(read->whatsNew, "Quieter keys\"/> and more");
    EXPECT_EQ(read->length, 49148);
    EXPECT_EQ(read->checksum, 201);

    // An empty text would merge with its neighbour's bar and cost the answer a field.
    written.note = "  ";
    // Blank texts still give five fields, and the length at its old place proves that no field
    // shifted.
    written.whatsNew = "";
    const auto blank = parseFirmwareAnswer(formatFirmwareAnswer(written));
    ASSERT_TRUE(blank.has_value());
    EXPECT_EQ(blank->length, 49148);
}

// A marker counts only when its value starts with lowercase yes: an unterminated yes still counts,
// while ye or YES do not, and text without markers gives None.
TEST(UsageLogAnswer, Markers)
{
    // Both markers set: MustUpdateApp outranks NewAppAvailable.
    const auto both = formatUsageLogAnswer(true, true);
    struct Case
    {
        juce::String answer;
        UsageLogNotice notice;
    };
    const Case cases[] = {
        {"", UsageLogNotice::None},
        {formatUsageLogAnswer(false, false), UsageLogNotice::None},
        {both, UsageLogNotice::MustUpdateApp}, // the firmware's need comes first
        {formatUsageLogAnswer(false, true), UsageLogNotice::NewAppAvailable},
        {"id=\"newAppAvailable\" value=\"ye\" />", UsageLogNotice::None}, // y, e and a quote
        {"id=\"mustUpdateApp\" value=\"yes", UsageLogNotice::MustUpdateApp},
        {"id=\"mustUpdateApp\" value=\"YES\"", UsageLogNotice::None},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(parseUsageLogAnswer(c.answer), c.notice);
    }
    // The address passed in is inserted into the notice text as it stands.
    EXPECT_EQ(
        usageLogNoticeText(UsageLogNotice::NewAppAvailable, "http://h/tova.html"),
        "A new version of Tova Rizi is available, please visit ZAN website at http://h/tova.html to download "
        "the latest version");
    EXPECT_TRUE(usageLogNoticeText(UsageLogNotice::MustUpdateApp, "").startsWith("The firmware version"));
}

// Each byte of an invalid sequence becomes its own question mark, e.g. four for the out-of-range
// four-byte sequence, while valid multibyte text and plain ASCII pass unchanged.
TEST(AnswerText, MalformedBytesBecomeQuestionMarks)
{
    struct Case
    {
        std::string bytes;
        juce::String expected;
    };
    const Case cases[] = {
        {"plain|text\n", "plain|text\n"},
        {"caf\xc3\xa9", juce::String::fromUTF8("caf\xc3\xa9")},
        {"fixe\x96\x83\xce\xcd"
         "34|56",
         "fixe????34|56"}, // a lead byte must not swallow the bar
        {std::string("a\0b", 3), "a?b"},
        {"\xe0\x93\x8a|\xed\xa0\x80|\xf4\x90\x80\x80|\xc0\xaf",
         "???|???|????|??"}, // overlong, surrogate, too high
    };
    for (const auto& c : cases)
        EXPECT_EQ(answerText(c.bytes.data(), c.bytes.size()), c.expected);
}
