#pragma once

#include "core/AssignmentRecord.h"
#include "core/KeyboardFeatures.h"

#include <optional>
#include <vector>

namespace tova
{

// The assignments of every control, indexed by control index. Reading past the end gives the
// all-zero record.
using AssignmentTable = std::vector<AssignmentRecord>;
AssignmentRecord recordAt(const AssignmentTable& table, int control);

// The factory assignment of every control of this map, in control order.
AssignmentTable defaultAssignmentTable(const RegisterMap& map);

// The order in which assignments are saved, read and reset: keys and the three pads, OCT+, OCT-,
// SUSTAIN, then (pedals taken by the keyboard) the sustain pedal before the expression pedal.
std::vector<int> assignmentTransferOrder(const RegisterMap& map, const KeyboardFeatures& features);

// The marker of a control in the picture: "•" not yet saved, "o" saved but not the default,
// nothing otherwise.
juce::String assignmentMarker(const AssignmentRecord& device, const AssignmentRecord& edited,
                              const AssignmentRecord& factory);

// The fields the selected control's editors mark: against the keyboard's copy while it is not
// saved, else against the default.
uint32_t markedFields(const AssignmentRecord& device, const AssignmentRecord& edited,
                      const AssignmentRecord& factory);

// Transpose takes over the OCT+, OCT- and SUSTAIN buttons: it may only be on while all three keep
// their factory assignments.
bool transposeAllowed(const AssignmentTable& table, const RegisterMap& map);
constexpr const char* kTransposeRefused =
    "Transpose feature cannot be enabled !\n\nTo enable Transpose, SUSTAIN, "
    "OCT+ and OCT- buttons must be assigned with their default values";

// "Global MIDI channel": sets the channel of the keys and pads, of OCT+, OCT- and SUSTAIN when
// they send something, and of the pedals (when taken) whatever they send. Returns the controls
// changed, each once, in the order their registers are written.
std::vector<int> applyGlobalChannel(AssignmentTable& table, const RegisterMap& map,
                                    const KeyboardFeatures& features, int channel);

// "Global velocity curves": sets the curve of every key sending notes or controllers. Returns
// the keys changed; only those whose record validates are written.
struct GlobalCurveChange
{
    std::vector<int> changed;
    std::vector<int> toWrite;
};
GlobalCurveChange applyGlobalCurve(AssignmentTable& table, const RegisterMap& map, int curve);

// After a read: the channel every sending control shares with key 0, or none when they differ
// (the option is then off).
std::optional<int> sharedChannel(const AssignmentTable& table, const RegisterMap& map,
                                 const KeyboardFeatures& features);
// The curve every key sending notes or controllers shares with key 0, or none.
std::optional<int> sharedCurve(const AssignmentTable& table, const RegisterMap& map);

} // namespace tova
