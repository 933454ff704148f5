/*
 * Derives a keyboard's capabilities from its identity. applyModelName, applied to a copy of the
 * identity, gives the model fields. Boot loader and firmware versions are then compared against
 * constants halfway between versions. Each flag is a plain comparison, and a few also depend on
 * isAir, the key count or another flag.
 */
#include "core/KeyboardFeatures.h"
#include "core/RegisterMap.h"

namespace tova
{

namespace
{

constexpr double kPedalBootLoader = 1.5;
constexpr float kModelKnownBootLoader = 1.55f; // compared in single precision: 1.55 itself names its model
constexpr double kFactoryTuningBootLoaderEnd = 2.05;

constexpr double kAssignmentsFirmware = 1.15;
constexpr double kStartValueFirmware = 1.25;
constexpr double kAdSpeedFirmware = 1.55;
constexpr double kFineTimeStepFirmware = 1.65;
constexpr double kPedalOffsetFirmware = 1.65;
constexpr double kPitchFunctionsFirmware = 1.95;
constexpr double kAftertouchCurveFirmware = 2.05;

} // namespace

KeyboardFeatures features(const DeviceIdentity& source)
{
    KeyboardFeatures f;
    // A copy is made because applyModelName changes the identity, and the caller's identity must
    // stay as it is.
    DeviceIdentity identity = source;
    RegisterMap names;
    applyModelName(identity, names); // clears isAir on an original keyboard
    f.modelName = names.modelName;
    f.pictureKeyCount = names.modelKeyCount;
    f.isAir = identity.isAir;

    const float bl = identity.bootLoaderVersion;
    const float fw = identity.firmwareVersion;
    const bool blFrom15 = versionAtLeast(bl, kPedalBootLoader);
    const bool blAbove15 = versionAbove(bl, kPedalBootLoader);

    // This is a single-precision comparison, so a boot loader reported as 1.55f counts as known.
    f.modelKnown = bl >= kModelKnownBootLoader;
    f.pedalInputs = blFrom15 && !f.isAir;
    f.pedals = blAbove15 && !f.isAir;
    f.miscOptionsRegister = blFrom15;
    f.miscOptions = blAbove15;
    f.deviceByte = blFrom15;
    f.bluetoothCommands = blAbove15;
    // The factory tuning needs a boot loader from 1.5 up to but not including 2.05, exactly 37
    // keys and a keyboard that is not Air.
    f.factoryTuning =
        blFrom15 && !versionAtLeast(bl, kFactoryTuningBootLoaderEnd) && identity.keyCount == 37 && !f.isAir;
    // Both an old boot loader and an old firmware are needed for 1 ms steps.
    f.fineTimeStep = !blFrom15 && !versionAtLeast(fw, kFineTimeStepFirmware);

    f.curveIndexRegister = double(fw) < kAssignmentsFirmware;
    f.assignmentsReadable = versionAbove(fw, kAssignmentsFirmware);
    f.onOffCurveValue = versionAbove(fw, kAssignmentsFirmware);
    f.aftertouchType = versionAbove(fw, kAssignmentsFirmware);
    f.aftertouchStartValue = versionAbove(fw, kStartValueFirmware);
    f.resetSubCode = versionAbove(fw, kStartValueFirmware);
    f.adSpeed = versionAbove(fw, kAdSpeedFirmware);
    // The offset field also needs pedals, so an Air keyboard never has it, whatever its firmware.
    f.pedalOffset = versionAbove(fw, kPedalOffsetFirmware) && f.pedals;
    f.pitchFunctions = versionAbove(fw, kPitchFunctionsFirmware);
    f.aftertouchCurveRegister = versionAtLeast(fw, kAftertouchCurveFirmware);
    f.aftertouchCurve = versionAbove(fw, kAftertouchCurveFirmware);
    return f;
}

} // namespace tova
