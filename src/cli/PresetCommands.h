#pragma once

#include "cli/Commands.h"
#include "cli/KeyboardSession.h"

namespace tova::cli
{

// tovactl preset save|load|diff FILE: the operands' shape, checked before any keyboard is looked
// for; empty when they make sense.
juce::String presetUsageError(const juce::StringArray& operands);

// Runs preset save, load or diff on the connected keyboard; the exit code (4: diff found
// differences).
int runPreset(KeyboardSession& session, const juce::StringArray& operands);

// tovactl preset show FILE [--json]: the file alone, checked against the keyboard it names.
int runPresetShow(const Command& self, const juce::StringArray& args);

} // namespace tova::cli
