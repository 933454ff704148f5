/*
 * Checks how downloaded firmware files are judged before an update. checkKeyboardImage and
 * checkBluetoothImage compare an image with the FirmwareInfo the server announced (length,
 * checksum and version), the keyboard check also with the boot loader's marker layout, and each
 * returns one ImageCheck. imageCheckText then turns a result into the message for its target. Each
 * case edits a built image, announces it as it stands and then edits the announcement, so only one
 * mismatch is tested at a time.
 */
#include "core/FirmwareImage.h"
#include "core/FirmwareImageBuilder.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tova;

namespace
{
// Announces exactly what the image holds, so a case fails only on what it edits afterwards.
FirmwareInfo announce(const juce::MemoryBlock& image, float version)
{
    FirmwareInfo info;
    info.version = version;
    info.note = "n";
    info.whatsNew = "w";
    info.length = int(image.getSize());
    info.checksum = imageChecksum(image);
    return info;
}

juce::MemoryBlock text(const std::string& body)
{
    return juce::MemoryBlock(body.data(), body.size());
}

// Gives a writable byte of the image; keeping the offset within the image is up to the caller.
juce::uint8& at(juce::MemoryBlock& image, size_t offset)
{
    return static_cast<juce::uint8*>(image.getData())[offset];
}

// A keyboard image resized to size bytes, with the marker kept and the checksum announced.
juce::MemoryBlock keyboardImageOfSize(int size, float version = 2.2f, float bl = 1.6f)
{
    auto image = firmware::makeKeyboardImage(version, bl);
    // Bytes added past the built size are zeroed, and cutting below the built size can drop the
    // marker.
    image.setSize(size_t(size), true);
    return image;
}
} // namespace

TEST(KeyboardImageCheck, Cases)
{
    // The image as downloaded, then what the server announced for it (its own size, checksum and
    // the given version unless changed).
    using ImageEdit = std::function<void(juce::MemoryBlock&)>;
    using InfoEdit = std::function<void(FirmwareInfo&)>;
    const ImageEdit asBuilt = [](auto&) {};
    const InfoEdit asAnnounced = [](auto&) {};
    struct Case
    {
        const char* what;
        float bootLoader;
        juce::MemoryBlock image;
        float version;
        ImageEdit editImage;
        InfoEdit editInfo;
        ImageCheck expected;
    };
    // The marker must match the boot loader: the 1.6 layout fails on 1.5 and on 2.0, the 1.5
    // layout fails on 1.6, and another announced version fails even with the right layout. For
    // size, 49 150 bytes pass and 49 151 fail, but an announced length that differs gives
    // UnexpectedSize, so the comparison with the announcement decides first. It does so for the
    // 250-byte ERROR: body as well.
    const Case cases[] = {
        {"new layout", 1.6f, firmware::makeKeyboardImage(2.2f, 1.6f), 2.2f, asBuilt, asAnnounced,
         ImageCheck::Good},
        {"old layout", 1.5f, firmware::makeKeyboardImage(1.4f, 1.5f), 1.4f, asBuilt, asAnnounced,
         ImageCheck::Good},
        {"old layout, bl 1.0", 1.0f, firmware::makeKeyboardImage(1.4f, 1.0f), 1.4f, asBuilt, asAnnounced,
         ImageCheck::Good},
        {"new marker on boot loader 1.5", 1.5f, firmware::makeKeyboardImage(2.2f, 1.6f), 2.2f, asBuilt,
         asAnnounced, ImageCheck::VersionNotFound},
        {"old marker on a new boot loader", 1.6f, firmware::makeKeyboardImage(2.2f, 1.5f), 2.2f, asBuilt,
         asAnnounced, ImageCheck::VersionNotFound},
        {"built for another boot loader", 2.0f, firmware::makeKeyboardImage(2.2f, 1.6f), 2.2f, asBuilt,
         asAnnounced, ImageCheck::VersionNotFound},
        {"another version announced", 1.6f, firmware::makeKeyboardImage(2.2f, 1.6f), 2.3f, asBuilt,
         asAnnounced, ImageCheck::VersionNotFound},
        {"49 150 bytes", 1.6f, keyboardImageOfSize(49150), 2.2f, asBuilt, asAnnounced, ImageCheck::Good},
        {"49 151 bytes", 1.6f, keyboardImageOfSize(49151), 2.2f, asBuilt, asAnnounced,
         ImageCheck::SizeOutOfRange},
        {"49 151 bytes, 49 150 announced", 1.6f, keyboardImageOfSize(49151), 2.2f, asBuilt,
         [](auto& info) { info.length = 49150; }, ImageCheck::UnexpectedSize},
        {"too short for the marker", 1.6f, keyboardImageOfSize(0xBF03), 2.2f, asBuilt, asAnnounced,
         ImageCheck::VersionNotFound},
        {"checksum", 1.6f, firmware::makeKeyboardImage(2.2f, 1.6f), 2.2f, asBuilt,
         [](auto& info) { info.checksum ^= 1; }, ImageCheck::ChecksumMismatch},
        {"first word", 1.6f, firmware::makeKeyboardImage(2.2f, 1.6f), 2.2f,
         [](auto& image) { at(image, 3) = 0x10; }, asAnnounced, ImageCheck::CorruptedFirstWord},
        {"first word's free bits", 1.6f, firmware::makeKeyboardImage(2.2f, 1.6f), 2.2f,
         [](auto& image)
         {
             at(image, 3) = 0x70; // bits the mask leaves out may be set
             // Byte 3 set to 0x10 fails, while 0x70 together with a set bit in byte 2 passes.
             at(image, 2) = 0x01;
         },
         asAnnounced, ImageCheck::Good},
        {"250-byte ERROR: body", 1.6f, text("ERROR:" + std::string(244, 'x')), 2.2f, asBuilt,
         [](auto& info) { info.length = 49148; }, ImageCheck::UnexpectedSize},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto image = c.image;
        c.editImage(image);
        // The announcement is made after the image edits, so length and checksum match the edited
        // bytes unless editInfo changes them.
        auto info = announce(image, c.version);
        c.editInfo(info);
        EXPECT_EQ(checkKeyboardImage(image, info, c.bootLoader), c.expected);
    }
}

TEST(KeyboardImageCheck, MarkerBytesOfBothLayouts)
{
    const auto newLayout = firmware::makeKeyboardImage(2.3f, 1.6f);
    const auto oldLayout = firmware::makeKeyboardImage(1.4f, 1.2f);
    const juce::uint8 expectedNew[] = {0x33, 0x32, 0x36, 0x31};
    const juce::uint8 expectedOld[] = {0x00, 0x34, 0x2E, 0x31};
    // Both layouts put their four bytes at the same kKeyboardMarkerOffset.
    EXPECT_EQ(0, memcmp(newLayout.begin() + kKeyboardMarkerOffset, expectedNew, 4));
    EXPECT_EQ(0, memcmp(oldLayout.begin() + kKeyboardMarkerOffset, expectedOld, 4));
}

TEST(ImageCheckTextAnswers, ServerErrorsOfBothTargets)
{
    struct Case
    {
        std::string body;
        ImageCheck expected;
    };
    // Only the three exact error strings are recognised. A trailing newline, lowercase, a trailing
    // NUL, a bare prefix or any other text all count as an empty file, and so does a 199-byte
    // body. The user error body is 40 bytes, the same as the announced length, so the error text
    // is recognised even when the size matches.
    const Case cases[] = {
        {"", ImageCheck::EmptyFile},
        {"ERROR:", ImageCheck::EmptyFile},
        {"ERROR:FILE_UNEXPECTED_FW_SIZE_ON_SERVER", ImageCheck::WrongSizeOnServer},
        {"ERROR:FILE_USER_DOES_NOT_EXIST_ON_SERVER", ImageCheck::UnknownUser}, // 40 bytes
        {"ERROR:FILE_FW_DOES_NOT_EXIST_ON_SERVER", ImageCheck::UnknownFirmware},
        {"ERROR:FILE_FW_DOES_NOT_EXIST_ON_SERVER\n", ImageCheck::EmptyFile},
        {"ERROR:something else", ImageCheck::EmptyFile},
        {"error:FILE_FW_DOES_NOT_EXIST_ON_SERVER", ImageCheck::EmptyFile},
        {std::string("ERROR:FILE_FW_DOES_NOT_EXIST_ON_SERVER\0", 39), ImageCheck::EmptyFile},
        {std::string(199, 'x'), ImageCheck::EmptyFile},
    };
    // The announced length of 40 matches only the user error body, so the size check cannot
    // account for the other results.
    FirmwareInfo info;
    info.length = 40;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(checkKeyboardImage(text(c.body), info, 1.6f), c.expected);
        EXPECT_EQ(checkBluetoothImage(text(c.body), info), c.expected);
    }
}

TEST(BluetoothImageCheck, Cases)
{
    using ImageEdit = std::function<void(juce::MemoryBlock&)>;
    using InfoEdit = std::function<void(FirmwareInfo&)>;
    const ImageEdit asBuilt = [](auto&) {};
    const InfoEdit asAnnounced = [](auto&) {};
    auto marker = [](juce::MemoryBlock& image, size_t offset, juce::uint8 v)
    {
        // The fourth byte is left 0; only '|', '=' at the start and '=', '|' at the end make a
        // marker whole.
        const juce::uint8 bytes[] = {'|', '=', v, 0, '=', '|'};
        image.copyFrom(bytes, int(offset), sizeof(bytes));
    };
    struct Case
    {
        const char* what;
        ImageEdit editImage;
        InfoEdit editInfo;
        ImageCheck expected;
    };
    // Markers are searched from the start, so a whole marker with version 0x14 at 0x10 is found
    // first and fails the version check, while breaking its closing '|' at 0x15 makes the search
    // pass over it. The checksum edit wraps at 0xFF so the announced value stays a byte, and 262
    // 144 bytes is the largest image accepted.
    const Case cases[] = {
        {"good", asBuilt, asAnnounced, ImageCheck::Good},
        {"another version announced", asBuilt, [](auto& info) { info.version = 1.4f; },
         ImageCheck::VersionNotFound},
        {"first whole marker wins", [&](auto& image) { marker(image, 0x10, 0x14); }, asAnnounced,
         ImageCheck::VersionNotFound},
        {"a broken marker before the real one",
         [&](auto& image)
         {
             marker(image, 0x10, 0x14);
             at(image, 0x15) = 'x';
         },
         asAnnounced, ImageCheck::Good},
        {"no whole marker: the last '|=' counts",
         [&](auto& image)
         {
             at(image, firmware::kBtMarkerOffset + 5) = 'x';
             at(image, image.getSize() - 3) = '|';
             at(image, image.getSize() - 2) = '=';
             at(image, image.getSize() - 1) = 0x13;
         },
         asAnnounced, ImageCheck::Good},
        {"a '|=' at the very end has no version byte",
         [&](auto& image)
         {
             at(image, firmware::kBtMarkerOffset) = 'x';
             at(image, image.getSize() - 2) = '|';
             at(image, image.getSize() - 1) = '=';
         },
         asAnnounced, ImageCheck::VersionNotFound},
        {"top byte", [](auto& image) { at(image, 3) = 0x03; }, asAnnounced, ImageCheck::CorruptedFirstWord},
        {"checksum", asBuilt, [](auto& info) { info.checksum = (info.checksum + 1) & 0xFF; },
         ImageCheck::ChecksumMismatch},
        {"size announced differently", asBuilt, [](auto& info) { info.length += 4; },
         ImageCheck::UnexpectedSize},
        {"262 144 bytes", [](auto& image) { image.setSize(262144, true); }, asAnnounced, ImageCheck::Good},
        {"262 145 bytes", [](auto& image) { image.setSize(262145, true); }, asAnnounced,
         ImageCheck::SizeOutOfRange},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh 1.3 image, so no edit carries over to the next case.
        auto image = firmware::makeBluetoothImage(1.3f);
        c.editImage(image);
        auto info = announce(image, 1.3f);
        c.editInfo(info);
        EXPECT_EQ(checkBluetoothImage(image, info), c.expected);
    }
}

TEST(ImageCheckTexts, BothTargets)
{
    // The unexpected-size text prints the announced length first and the received length second.
    EXPECT_EQ(imageCheckText(FirmwareTarget::Keyboard, ImageCheck::UnexpectedSize, 49148, 250),
              "Error While downloading firmware file\nUnexpected file size\nExpected: 49148\nReceived: 250");
    EXPECT_EQ(
        imageCheckText(FirmwareTarget::Bluetooth, ImageCheck::UnknownFirmware, 0, 0),
        "Error While downloading Bluetooth firmware file\nRequested firmware does not exist in server bases");
    EXPECT_EQ(imageCheckText(FirmwareTarget::Keyboard, ImageCheck::UnknownFirmware, 0, 0),
              "Error While downloading firmware file\nRequested firmware does not exist on server");
    // A good result gives an empty string rather than a message.
    EXPECT_EQ(imageCheckText(FirmwareTarget::Bluetooth, ImageCheck::NoConnection, 0, 0),
              "Cannot establish an internet connection to ZAN server\nPlease try again later");
    EXPECT_EQ(imageCheckText(FirmwareTarget::Keyboard, ImageCheck::Good, 0, 0), "");
}
