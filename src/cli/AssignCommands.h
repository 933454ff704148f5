#pragma once

#include "cli/KeyboardSession.h"

namespace tova::cli
{

// tovactl assign list | set CONTROL FIELD=VALUE... | reset CONTROL|all.
// The operands' shape, checked before any keyboard is looked for: empty when they make sense.
juce::String assignUsageError(const juce::StringArray& operands);
// Runs the command on the connected keyboard; the exit code.
int runAssign(KeyboardSession& session, const juce::StringArray& operands);

// `tovactl set` of an assignment register: the record checks the Assignments panel makes before a
// save. 0, or the usage exit code after saying why on stderr. Other registers pass.
int checkAssignmentWrite(const MidiController& keyboard, int registerIndex,
                         const std::vector<uint32_t>& words);

} // namespace tova::cli
