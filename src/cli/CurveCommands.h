#pragma once

#include "core/CurveMath.h"
#include "core/KeyboardFeatures.h"
#include "core/RegisterMap.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace tova::cli
{

// What a command needs of a connected keyboard: its map and features, and register reads and
// writes that return 0 or an exit code (the reason already printed).
class RegisterLink
{
public:
    virtual ~RegisterLink() = default;
    virtual const RegisterMap& map() const = 0;
    virtual KeyboardFeatures keyboard() const = 0;
    virtual int read(const std::vector<int>& registers) = 0;
    virtual int write(int registerIndex, const std::vector<uint32_t>& words) = 0;
    virtual const uint32_t* words(int registerIndex) const = 0; // the register image after a read
};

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
int runCurveRequest(RegisterLink& link, const CurveRequest& request, bool json);

} // namespace tova::cli
