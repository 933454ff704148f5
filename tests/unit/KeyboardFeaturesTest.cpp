/*
 * Checks that features() turns a DeviceIdentity (key count, Air flag, boot loader and firmware
 * versions) into a model name, a picture key count and a set of capability flags. Table-driven
 * tests build identities with identityOf and compare field by field: boot loader generations with
 * firmware fixed at 2.1, firmware generations with a 37-key USB board at boot loader 1.6, a few
 * two-input conditions, and a sweep that checks the flags against buildRegisterMap for the same
 * identity.
 */
#include "core/KeyboardFeatures.h"
#include "core/RegisterMap.h"

#include <gtest/gtest.h>

using namespace tova;

namespace
{

// Fills only the four inputs the tables vary; every other DeviceIdentity field keeps its default.
DeviceIdentity identityOf(int keys, bool air, float bl, float fw)
{
    DeviceIdentity id;
    id.keyCount = keys;
    id.isAir = air;
    id.bootLoaderVersion = bl;
    id.firmwareVersion = fw;
    return id;
}

} // namespace

// The boot loader decides the model and the pedal inputs; 1.5 itself sits between the ">= 1.5"
// and "> 1.5" generations and is where the two forms must differ.
TEST(KeyboardFeatures, BootLoaderGenerations)
{
    // One expected outcome per identity; firmware is held at 2.1 in the loop, so every
    // firmware-gated flag is already on and only the boot loader, key count and Air flag decide
    // these columns.
    struct Case
    {
        int keys;
        bool air;
        float bl;
        const char* model;
        bool isAir, modelKnown, pedalInputs, pedals, miscRegister, misc, bluetooth, tuning;
    };
    // Rows bracket 1.5: at 1.4 nothing is on; a USB board at 1.5 gains pedal inputs and the misc
    // register but not a known model; an Air board at 1.5 is Air with no pedal inputs. Factory
    // tuning is on only for the 37-key USB board from 1.5 to 2.0.
    const Case cases[] = {
        {25, false, 1.4f, "Tova", false, false, false, false, false, false, false, false},
        {37, true, 1.4f, "Tova", false, false, false, false, false, false, false, false}, // never Air
        {25, false, 1.5f, "Tova", false, false, true, false, true, false, false, false},
        {37, false, 1.5f, "Tova37", false, false, true, false, true, false, false, true},
        {25, true, 1.5f, "Tova", true, false, false, false, true, false, false, false},
        {25, false, 1.6f, "Tova25", false, true, true, true, true, true, true, false},
        {37, false, 1.6f, "Tova37", false, true, true, true, true, true, true, true},
        {37, false, 2.0f, "Tova37", false, true, true, true, true, true, true, true},
        {37, false, 2.1f, "Tova37", false, true, true, true, true, true, true, false},
        {25, true, 1.6f, "Tova Air 25", true, true, false, false, true, true, true, false},
        {37, true, 2.0f, "Tova Air 37", true, true, false, false, true, true, true, false},
    };
    for (const auto& c : cases)
    {
        // Labels each failure with its row, for example "37 USB bl 1.5", with the version shown to
        // one decimal.
        SCOPED_TRACE(juce::String(c.keys) + (c.air ? " Air" : " USB") + " bl " + juce::String(c.bl, 1));
        const auto f = features(identityOf(c.keys, c.air, c.bl, 2.1f));
        EXPECT_EQ(f.modelName, juce::String(c.model));
        EXPECT_EQ(f.isAir, c.isAir);
        EXPECT_EQ(f.modelKnown, c.modelKnown);
        EXPECT_EQ(f.pedalInputs, c.pedalInputs);
        EXPECT_EQ(f.pedals, c.pedals);
        EXPECT_EQ(f.miscOptionsRegister, c.miscRegister);
        EXPECT_EQ(f.miscOptions, c.misc);
        // deviceByte has no column of its own and must follow miscOptionsRegister on every row.
        EXPECT_EQ(f.deviceByte, c.miscRegister);
        EXPECT_EQ(f.bluetoothCommands, c.bluetooth);
        EXPECT_EQ(f.factoryTuning, c.tuning);
    }
    // A 37-key board at boot loader 1.4 is drawn as the 25-key picture, while a 37-key Air board
    // at 1.6 gets its own 37-key picture.
    EXPECT_EQ(features(identityOf(37, false, 1.4f, 2.1f)).pictureKeyCount, 25);
    EXPECT_EQ(features(identityOf(37, true, 1.6f, 2.1f)).pictureKeyCount, 37);
}

// Every firmware threshold sits halfway between two versions: the versions either side of it
// must land on the two sides.
TEST(KeyboardFeatures, FirmwareGenerations)
{
    // The board is a 37-key USB model at boot loader 1.6, which has pedal inputs, so the pedal
    // offset depends on the firmware alone here.
    struct Case
    {
        float fw;
        bool curveIndex, assignments, startValue, adSpeed, pedalOffset, pitch, atRegister, atCurve;
    };
    // Reading down the rows, the curve index register exists only at 1.1, assignments from 1.2,
    // the start value from 1.3, A/D speed from 1.6, the pedal offset from 1.7, the pitch functions
    // from 2.0 and the aftertouch curve from 2.1.
    const Case cases[] = {
        {1.1f, true, false, false, false, false, false, false, false},
        {1.2f, false, true, false, false, false, false, false, false},
        {1.3f, false, true, true, false, false, false, false, false},
        {1.5f, false, true, true, false, false, false, false, false},
        {1.6f, false, true, true, true, false, false, false, false},
        {1.7f, false, true, true, true, true, false, false, false},
        {1.9f, false, true, true, true, true, false, false, false},
        {2.0f, false, true, true, true, true, true, false, false},
        {2.1f, false, true, true, true, true, true, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fw);
        const auto f = features(identityOf(37, false, 1.6f, c.fw));
        EXPECT_EQ(f.curveIndexRegister, c.curveIndex);
        EXPECT_EQ(f.assignmentsReadable, c.assignments);
        // The on/off curve value and the aftertouch type share the assignments column, and the
        // reset sub-code below shares the start value column.
        EXPECT_EQ(f.onOffCurveValue, c.assignments);
        EXPECT_EQ(f.aftertouchType, c.assignments);
        EXPECT_EQ(f.aftertouchStartValue, c.startValue);
        EXPECT_EQ(f.resetSubCode, c.startValue);
        EXPECT_EQ(f.adSpeed, c.adSpeed);
        EXPECT_EQ(f.pedalOffset, c.pedalOffset);
        EXPECT_EQ(f.pitchFunctions, c.pitch);
        EXPECT_EQ(f.aftertouchCurveRegister, c.atRegister);
        EXPECT_EQ(f.aftertouchCurve, c.atCurve);
    }
}

// The pedal offset needs the pedal input as well as the firmware; the 1 ms time step needs an
// original boot loader as well as old firmware.
TEST(KeyboardFeatures, CombinedConditions)
{
    EXPECT_FALSE(features(identityOf(37, true, 1.6f, 2.1f)).pedalOffset);
    // A USB board at boot loader 1.5 has pedal inputs in the generation table above, yet still
    // gets no pedal offset even at firmware 2.1.
    EXPECT_FALSE(features(identityOf(37, false, 1.5f, 2.1f)).pedalOffset);
    // Boot loader 1.4 with firmware 1.6 gets the 1 ms step; raising the firmware to 1.7 or the
    // boot loader to 1.5 loses it.
    EXPECT_TRUE(features(identityOf(25, false, 1.4f, 1.6f)).fineTimeStep);
    EXPECT_FALSE(features(identityOf(25, false, 1.4f, 1.7f)).fineTimeStep);
    EXPECT_FALSE(features(identityOf(25, false, 1.5f, 1.1f)).fineTimeStep);
}

// The register map is built by its own table; the features must describe the same keyboard.
TEST(KeyboardFeatures, AgreeWithTheRegisterMap)
{
    // Sweeps 2 key counts x 2 connections x 5 boot loaders x 6 firmwares, 120 identities,
    // including pairings that no table above covers.
    for (int keys : {25, 37})
        for (bool air : {false, true})
            for (float bl : {1.4f, 1.5f, 1.6f, 2.0f, 2.1f})
                for (float fw : {1.1f, 1.2f, 1.6f, 1.7f, 2.0f, 2.1f})
                {
                    SCOPED_TRACE(juce::String(keys) + (air ? " Air" : " USB") + " bl " + juce::String(bl, 1) +
                                 " fw " + juce::String(fw, 1));
                    const auto id = identityOf(keys, air, bl, fw);
                    const auto f = features(id);
                    const auto map = buildRegisterMap(id);
                    EXPECT_EQ(f.modelName, map.modelName);
                    EXPECT_EQ(f.pictureKeyCount, map.modelKeyCount);
                    // Pedal inputs must agree with both the expression pedal control and its gain
                    // register being present in the map, not with just one of them.
                    EXPECT_EQ(f.pedalInputs, map.ctlExprPedal != kAbsent);
                    EXPECT_EQ(f.pedalInputs, map.regExprPedalGain != kAbsent);
                    EXPECT_EQ(f.miscOptionsRegister, map.regMiscOptions != kAbsent);
                    EXPECT_EQ(f.aftertouchCurveRegister, map.regAftertouchCurve != kAbsent);
                    // The 1 ms step corresponds to a map time step of 1, and factory tuning to a
                    // key gain offset of 25.
                    EXPECT_EQ(f.fineTimeStep, map.timeStep == 1);
                    EXPECT_EQ(f.factoryTuning, map.keyGainOffset == 25);
                }
}
