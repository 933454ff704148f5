#pragma once

#include "core/AssignmentRecord.h"

#include <array>
#include <optional>

namespace tova::cli
{

// The fields of `tovactl assign set`, in the order the editors apply them: the message first,
// because it decides which of the others mean anything.
enum class AssignField
{
    Message,
    Mode,
    Number,
    Channel,
    Curve,
    Initial,
    Min,
    Max,
};
constexpr int kAssignFieldCount = 8;

const char* fieldName(AssignField field); // "message", "mode", ... as typed on the command line

// A control as the editors see it.
struct ControlContext
{
    int category = 0;    // controlCategory: 3 for the switch controls
    bool keyLike = true; // a key or one of the three pads (index below N + 3)
};

// The field's value as `assign list` prints it: list items, 1-16 channels, plain numbers.
juce::String fieldText(AssignField field, const AssignmentRecord& record, const ControlContext& control);

// FIELD=VALUE words, each field at most once. The values are checked when applied.
struct AssignRequest
{
    std::array<std::optional<juce::String>, kAssignFieldCount> values;
};
bool parseAssignRequest(const juce::StringArray& words, AssignRequest& request, juce::String& error);

// The record the editors make of the request, as if the control were selected in the window and
// each list set in turn, and one note per field that ends up otherwise than asked (or, not asked,
// otherwise than it was): the rules forced it, or its editor is disabled for this record.
struct AssignOutcome
{
    AssignmentRecord record;
    juce::StringArray notes;
};
// False, with the reason, for a value that no list offers.
bool applyAssignRequest(const AssignmentRecord& current, const AssignRequest& request,
                        const ControlContext& control, AssignOutcome& outcome, juce::String& error);

} // namespace tova::cli
