#pragma once

#include "cli/KeyboardSession.h"
#include "core/CurveMath.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace tova::cli
{

// tovactl curve: get NAME [--json] | set NAME (V0 ... V127 | --file F) | onoff [VALUE].
// NAME is user1 .. user4 or aftertouch.
struct CurveRequest
{
    enum class Action
    {
        Get,
        Set,
        ShowOnOff,
        SetOnOff,
    };
    Action action = Action::Get;
    juce::String name;
    Curve curve{};
    int onOffValue = 0;
};

// Checks the operands (and reads --file) before any keyboard is looked for, so a refused command
// writes nothing. False with the reason.
bool parseCurveRequest(const juce::StringArray& operands, const juce::String& file, CurveRequest& request,
                       juce::String& error);

// Runs a checked request on a connected keyboard; returns the exit code.
int runCurveRequest(KeyboardSession& session, const CurveRequest& request);

} // namespace tova::cli
