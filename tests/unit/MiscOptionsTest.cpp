/*
 * Checks the misc options word. A USB keyboard's word holds the two forwarding flags, an Air
 * keyboard's word holds the auto-shutdown choice, and decomposing reads only bits 1-6. The last
 * test ties miscLevel to validateRegister on maps built by mapFor, so the level the panel shows
 * matches the writes the map allows.
 */
#include "core/MiscOptions.h"
#include "TestMaps.h"

#include <gtest/gtest.h>

using namespace tova;

using test::mapFor;

TEST(MiscOptions, UsbWordCarriesOnlyTheTwoForwardBits)
{
    struct Case
    {
        bool computer, keyboard;
        uint32_t word;
    };
    // Forwarding to the computer is bit 1 (0x2) and forwarding to the keyboard is bit 2 (0x4); bit
    // 0 is never set.
    const Case cases[] = {{false, false, 0x0}, {true, false, 0x2}, {false, true, 0x4}, {true, true, 0x6}};
    for (const auto& c : cases)
    {
        MiscOptions options;
        options.forwardComputer = c.computer;
        options.forwardKeyboard = c.keyboard;
        options.autoShutdown = kAutoShutdownNever; // not a USB keyboard's field: written 0
        EXPECT_EQ(composeMiscWord(options, false), c.word);

        const auto back = decomposeMiscWord(c.word);
        EXPECT_EQ(back.forwardComputer, c.computer);
        EXPECT_EQ(back.forwardKeyboard, c.keyboard);
    }
}

TEST(MiscOptions, AirWordCarriesOnlyTheShutdownChoice)
{
    MiscOptions options;
    options.forwardComputer = true; // not an Air keyboard's fields: written 0
    options.forwardKeyboard = true;
    // Each choice index goes to bit 3 unchanged, so choice 2 gives 0x10; the loop covers every
    // index in kAutoShutdownChoices.
    for (int choice = 0; choice < int(kAutoShutdownChoices.size()); ++choice)
    {
        options.autoShutdown = choice;
        const uint32_t word = composeMiscWord(options, true);
        EXPECT_EQ(word, uint32_t(choice) << 3);
        EXPECT_EQ(decomposeMiscWord(word).autoShutdown, choice);
    }
    options.autoShutdown = kAutoShutdownNever;
    // 0x38 is 7 << 3, so kAutoShutdownNever is index 7; the default's 0x10 puts
    // kAutoShutdownDefault at index 2.
    EXPECT_EQ(composeMiscWord(options, true), 0x38u);
    EXPECT_EQ(composeMiscWord(defaultMiscOptions(), true), 0x10u);
    EXPECT_EQ(std::string(kAutoShutdownChoices[kAutoShutdownNever]), "Never");
    EXPECT_EQ(std::string(kAutoShutdownChoices[kAutoShutdownDefault]), "15 Minutes");
}

TEST(MiscOptions, DefaultsForwardKeyboardOnly)
{
    EXPECT_EQ(composeMiscWord(defaultMiscOptions(), false), kForwardKeyboardBit);
}

// Bits outside the fields (a keyboard's reserved bits) never reach the controls.
TEST(MiscOptions, DecomposeIgnoresReservedBits)
{
    // 0x81 plus bits 8-31 leaves bits 1-6 clear, so every field comes back as 0 or false.
    const auto options = decomposeMiscWord(0xFFFFFF81u); // bit 0, bit 7 and above
    EXPECT_FALSE(options.forwardComputer);
    EXPECT_FALSE(options.forwardKeyboard);
    EXPECT_EQ(options.autoShutdown, 0);
    // 0x78 is 15 << 3, so the shutdown field is four bits wide (bits 3-6), and its value is
    // returned without being checked against the choice list.
    EXPECT_EQ(decomposeMiscWord(0x78u).autoShutdown, 15); // a value no choice names
}

// The panel offers the register exactly where the keyboard accepts a write of it.
TEST(MiscOptions, LevelFollowsBootLoaderAndModel)
{
    struct Case
    {
        const char* label;
        int keys;
        bool air;
        float bl, fw;
        MiscLevel level;
    };
    const Case cases[] = {
        {"25 USB bl 1.6", 25, false, 1.6f, 2.0f, MiscLevel::MidiRouting},
        {"37 USB bl 2.1", 37, false, 2.1f, 2.1f, MiscLevel::MidiRouting},
        {"25 Air bl 1.6", 25, true, 1.6f, 2.0f, MiscLevel::AutoShutdown},
        {"37 Air bl 2.0", 37, true, 2.0f, 2.1f, MiscLevel::AutoShutdown},
        {"37 bl 1.5", 37, false, 1.5f, 2.0f, MiscLevel::Unavailable},
        {"25 bl 1.4", 25, false, 1.4f, 1.6f, MiscLevel::Unavailable},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        const auto map = mapFor(c.keys, c.air, c.bl, c.fw);
        EXPECT_EQ(miscLevel(map), c.level);
        // Maps without the register (boot loader 1.4 here) have nothing to validate, so only the
        // level is checked.
        if (map.regMiscOptions == kAbsent)
            continue;
        const uint32_t word = composeMiscWord(defaultMiscOptions(), map.isAir);
        // For 37 USB at bl 1.5 the map still has the register, yet validation refuses the default
        // word; this matches its Unavailable level.
        const bool accepted = validateRegister(map, map.regMiscOptions, 1, &word).code == 0;
        EXPECT_EQ(accepted, c.level != MiscLevel::Unavailable);
    }
}
