/*
 * Implements `curve get`, `curve set` and `curve onoff`: reads or writes the four user curves, the
 * aftertouch user curve, or the on/off value in the keyboard's registers. parseCurveRequest checks
 * the words and loads any curve text before a keyboard is needed. runCurveRequest finds the
 * register through the keyboard's map and features, writes through the session, and then reads
 * back into the register image and compares, so a write succeeds only when the keyboard holds the
 * value asked for.
 */
#include "cli/CurveCommands.h"

#include "cli/CliArgs.h"
#include "core/CurveRules.h"
#include "core/CurveText.h"
#include "device/MidiController.h"

namespace tova::cli
{

namespace
{

// The exit code when a read-back differs from what was written.
constexpr int kExitDeviceError = 1;
constexpr int64_t kMaxCurveFileBytes = 64 * 1024; // 128 values fit in well under 1 KB

// The curve registers by name: the four user curves and the aftertouch user curve.
struct CurveName
{
    const char* name;
    int userSlot; // -1: the aftertouch curve
};
// Names are matched exactly and case-sensitively.
constexpr CurveName kCurveNames[] = {
    {"user1", 0}, {"user2", 1}, {"user3", 2}, {"user4", 3}, {"aftertouch", -1},
};

const CurveName* findCurve(const juce::String& name)
{
    for (const auto& c : kCurveNames)
        if (name == c.name)
            return &c;
    return nullptr;
}

int refuse(const juce::String& text)
{
    printErr("tovactl curve: " + text);
    return kExitUsage;
}

KeyboardFeatures featuresOf(KeyboardSession& session)
{
    return features(session.keyboard().identity());
}

// The register of a named curve on this keyboard, or -1 after printing why there is none.
int curveRegisterFor(KeyboardSession& session, const juce::String& name)
{
    const auto* c = findCurve(name);
    const auto& map = session.keyboard().map();
    const auto f = featuresOf(session);
    if (c->userSlot >= 0)
        return curveRegister(map, f, CurveMode::Keys, c->userSlot);
    const int reg = curveRegister(map, f, CurveMode::Aftertouch, kAftertouchUserSlot);
    if (reg == kAbsent)
        refuse("this keyboard has no aftertouch curve (it needs firmware 2.1 or later)");
    return reg == kAbsent ? -1 : reg;
}

// Decodes the session's register image at reg, using the length from the map; it reflects the
// keyboard only after readRegisters has refreshed that register.
Curve curveFromImage(KeyboardSession& session, int reg)
{
    auto& keyboard = session.keyboard();
    return unpackCurve(keyboard.registerImage[size_t(reg)].data(),
                       keyboard.map().registerLength[size_t(reg)]);
}

// Plain output is curveToText with trailing whitespace removed; JSON output is {"curve": name,
// "values": [...]}.
void printCurve(const juce::String& name, const Curve& curve, bool json)
{
    if (!json)
    {
        printOut(curveToText(curve).trimEnd());
        return;
    }
    juce::Array<juce::var> values;
    for (auto v : curve)
        values.add(int(v));
    auto obj = std::make_unique<juce::DynamicObject>();
    obj->setProperty("curve", name);
    obj->setProperty("values", values);
    printOut(juce::JSON::toString(juce::var(obj.release()), true));
}

std::vector<uint32_t> wordsOf(const Curve& curve)
{
    const auto packed = packCurve(curve);
    return {packed.begin(), packed.end()};
}

} // namespace

bool parseCurveRequest(const juce::StringArray& operands, const juce::String& file, CurveRequest& request,
                       juce::String& error)
{
    const juce::String action = operands[0];
    const int count = operands.size();
    // --file is rejected for any action other than set before the action itself is examined.
    if (file.isNotEmpty() && action != "set")
    {
        error = "--file is for curve set";
        return false;
    }
    if (action == "get" || action == "set")
    {
        if (count < 2 || findCurve(operands[1]) == nullptr)
        {
            error = "NAME is one of user1, user2, user3, user4, aftertouch";
            return false;
        }
        request.name = operands[1];
        if (action == "get")
        {
            request.action = CurveRequest::Action::Get;
            // The action is recorded even when extra operands make the request fail.
            if (count != 2)
                error = "curve get takes one NAME";
            return error.isEmpty();
        }
        request.action = CurveRequest::Action::Set;
        const juce::StringArray values(operands.strings.begin() + 2, count - 2);
        // Exactly one source is allowed: giving both --file and values fails, and so does giving
        // neither.
        if (file.isNotEmpty() == !values.isEmpty())
        {
            error = "curve set takes 128 values or --file F";
            return false;
        }
        if (values.isEmpty())
        {
            const juce::File source = juce::File::getCurrentWorkingDirectory().getChildFile(file);
            if (!source.existsAsFile())
            {
                error = "cannot read " + file.quoted();
                return false;
            }
            // The 64 KB limit is checked before the file is read.
            if (source.getSize() > kMaxCurveFileBytes)
            {
                error = file.quoted() + " is too large for a curve";
                return false;
            }
            return curveFromText(source.loadFileAsString(), request.curve, error);
        }
        // Joining the values with spaces lets the file text and the command-line values go through
        // the same parser, which reports its own error.
        return curveFromText(values.joinIntoString(" "), request.curve, error);
    }
    if (action == "onoff")
    {
        if (count == 1)
        {
            request.action = CurveRequest::Action::ShowOnOff;
            return true;
        }
        uint32_t value = 0;
        // Extra operands are refused, and the value is bounded by kCurveMax above and
        // kLowestOnOffValue below.
        if (count != 2 || !parseUnsigned(operands[1], kCurveMax, value) || value < kLowestOnOffValue)
        {
            error = "the on/off value is a number from 1 to 127";
            return false;
        }
        request.action = CurveRequest::Action::SetOnOff;
        request.onOffValue = int(value);
        return true;
    }
    error = "curve needs get, set or onoff";
    return false;
}

int runCurveRequest(KeyboardSession& session, const CurveRequest& request)
{
    const auto& map = session.keyboard().map();
    if (request.action == CurveRequest::Action::ShowOnOff || request.action == CurveRequest::Action::SetOnOff)
    {
        // The value is refused unless the features allow it and the map has the register.
        if (!featuresOf(session).onOffCurveValue || !map.isPresent(map.regOnOffCurveValue))
            return refuse("this keyboard has no on/off value (it needs firmware 1.2 or later)");
        const int reg = map.regOnOffCurveValue;
        if (request.action == CurveRequest::Action::SetOnOff)
        {
            if (const int code = session.writeRegisters({{reg, {uint32_t(request.onOffValue)}}}))
                return code;
        }
        // Both onoff forms read the register, so the output always shows what the keyboard holds,
        // even right after a write.
        if (const int code = session.readRegisters({reg}))
            return code;
        const int value = int(session.keyboard().registerImage[size_t(reg)][0]);
        // A set whose read-back differs exits with 1, not the usage code.
        if (request.action == CurveRequest::Action::SetOnOff && value != request.onOffValue)
        {
            printErr("tovactl curve: the keyboard holds " + juce::String(value) + " after the write");
            return kExitDeviceError;
        }
        if (session.jsonOutput())
            printOut("{\"onOffValue\": " + juce::String(value) + "}");
        else
            printOut(juce::String(value));
        return kExitOk;
    }

    // -1 means curveRegisterFor has already printed the reason.
    const int reg = curveRegisterFor(session, request.name);
    if (reg < 0)
        return kExitUsage;
    if (request.action == CurveRequest::Action::Set)
    {
        if (const int code = session.writeRegisters({{reg, wordsOf(request.curve)}}))
            return code;
        // Read back: the write counts only when the keyboard holds the curve.
        if (const int code = session.readRegisters({reg}))
            return code;
        if (curveFromImage(session, reg) != request.curve)
        {
            printErr("tovactl curve: the keyboard holds a different " + request.name +
                     " curve after the write");
            return kExitDeviceError;
        }
        printOut(request.name + " written");
        return kExitOk;
    }
    // get always reads from the keyboard first instead of trusting the existing image.
    if (const int code = session.readRegisters({reg}))
        return code;
    printCurve(request.name, curveFromImage(session, reg), session.jsonOutput());
    return kExitOk;
}

} // namespace tova::cli
