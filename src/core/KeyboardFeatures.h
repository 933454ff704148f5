#pragma once

#include "core/DeviceIdentity.h"

namespace tova
{

// What a keyboard has, derived once from its identity so that every version threshold of the
// keyboard family is written in one place. Versions are one-decimal numbers compared with
// constants halfway between two versions (see versionAbove).
struct KeyboardFeatures
{
    // Model.
    juce::String modelName{"Tova37"}; // as applyModelName gives it
    int pictureKeyCount = 37;         // the keyboard the pictures draw: 25 or 37
    bool isAir = true;                // an original keyboard (boot loader below 1.5) is never Air
    bool modelKnown = true;           // boot loader 1.55 on reports its model; older ones are "Tova"

    // Boot loader generations.
    bool pedalInputs = false;         // bl >= 1.5, not Air: pedal control indices and registers exist
    bool pedals = false;              // bl > 1.5, not Air: pedal registers are read, checked and owned
    bool miscOptionsRegister = false; // bl >= 1.5: the register exists
    bool miscOptions = false;         // bl > 1.5: the register is read and accepts writes
    bool deviceByte = false;          // bl >= 1.5: replies carry a model device byte (else 0)
    bool bluetoothCommands = false;   // bl > 1.5: Bluetooth start/finish and motion-sensor commands
    bool factoryTuning = false;       // 37-key USB with 1.5 <= bl < 2.05: hotter gains, user curve 2
    bool fineTimeStep = false;        // bl < 1.5 and fw < 1.65: timings in 1 ms steps (else 2 ms)

    // Firmware generations.
    bool curveIndexRegister = false;      // fw < 1.15: one global velocity curve register
    bool assignmentsReadable = false;     // fw > 1.15: per-control assignments are read and written
    bool onOffCurveValue = false;         // fw > 1.15: the on/off threshold register
    bool aftertouchType = false;          // fw > 1.15: aftertouch type and transpose in regMidiConfig
    bool aftertouchStartValue = false;    // fw > 1.25: first aftertouch value, AT follows curve
    bool resetSubCode = false;            // fw > 1.25: the reset acknowledge carries a sub-code
    bool adSpeed = false;                 // fw > 1.55: AD speed code in regAdcFilter
    bool pedalOffset = false;             // fw > 1.65 with pedals: expression pedal offset in regNoiseFloor
    bool pitchFunctions = false;          // fw > 1.95: Pitch functions bit in regMidiConfig
    bool aftertouchCurveRegister = false; // fw >= 2.05: the register exists
    bool aftertouchCurve = false;         // fw > 2.05: the aftertouch user curve is read and edited
};

KeyboardFeatures features(const DeviceIdentity& identity);

} // namespace tova
