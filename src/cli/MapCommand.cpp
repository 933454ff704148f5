/*
 * Implements `tovactl map`, which builds the register map for a keyboard identity given on the
 * command line and prints it as a text table or as JSON. Both outputs list the header fields, the
 * control indexes through kControls, and each register up to registerCount with its name, word
 * count and address. The JSON is assembled by hand so that every member and every register takes
 * one line.
 */
#include "cli/Commands.h"
#include "core/RegisterMap.h"

namespace tova::cli
{
namespace
{

// The member pointer lets one loop read any of the map's uint8_t control fields by name.
struct ControlField
{
    const char* name;
    uint8_t RegisterMap::*field;
};
constexpr ControlField kControls[] = {
    {"ctlPitchMinus", &RegisterMap::ctlPitchMinus},
    {"ctlPitchPlus", &RegisterMap::ctlPitchPlus},
    {"ctlMod", &RegisterMap::ctlMod},
    {"ctlExprPedal", &RegisterMap::ctlExprPedal},
    {"ctlOctUp", &RegisterMap::ctlOctUp},
    {"ctlOctDown", &RegisterMap::ctlOctDown},
    {"ctlSustain", &RegisterMap::ctlSustain},
    {"ctlSustainPedal", &RegisterMap::ctlSustainPedal},
};

// The second argument asks for one-line output, which is what keeps each member and register on
// its own line.
juce::String json(const juce::var& v)
{
    return juce::JSON::toString(v, true);
}

// Absent controls appear here as kAbsent's raw number, while the table prints "-" for them.
juce::var controlsObject(const RegisterMap& map)
{
    auto* controls = new juce::DynamicObject();
    for (const auto& c : kControls)
        controls->setProperty(c.name, int(map.*c.field));
    return controls;
}

// One member per line and one register per line, so that the output reads and greps well.
juce::String mapAsJson(const RegisterMap& map)
{
    // This fixed array sets the order of the JSON members, since the text is written member by
    // member.
    const std::pair<const char*, juce::var> members[] = {
        {"modelName", map.modelName},
        {"registerCount", map.registerCount},
        {"padControlCount", map.padControlCount},
        {"timeStep", map.timeStep},
        {"keyGainOffset", map.keyGainOffset},
        {"defaultKeyGain", map.defaultKeyGain},
        {"defaultCurveIndex", map.defaultCurveIndex},
        {"defaultAftertouchFollowsCurve", map.defaultAftertouchFollowsCurve},
        {"defaultAdcFilter", map.defaultAdcFilter},
        {"controls", controlsObject(map)},
    };
    juce::String text = "{\n";
    for (const auto& [name, value] : members)
        text << "  " << json(name) << ": " << json(value) << ",\n";
    text << "  \"registers\": [";
    for (int i = 0; i < map.registerCount; ++i)
    {
        const int words = map.registerLength[size_t(i)];
        auto* reg = new juce::DynamicObject();
        reg->setProperty("index", i);
        reg->setProperty("name", registerName(map, i));
        reg->setProperty("words", words);
        // The address is widened to int64 so the var holds it as a number.
        reg->setProperty("address", juce::int64(registerAddress(map, i, words).address));
        // The separator puts a comma before every register but the first, so the array has no
        // trailing comma.
        text << (i == 0 ? "\n    " : ",\n    ") << json(juce::var(reg));
    }
    text << "\n  ]\n}";
    return text;
}

juce::String absentOr(uint8_t index)
{
    return index == kAbsent ? juce::String("-") : juce::String(index);
}

juce::String mapAsTable(const RegisterMap& map)
{
    juce::String text;
    text << map.modelName << ": " << map.keyCount << " keys, " << (map.isAir ? "Air" : "USB")
         << ", boot loader " << juce::String(map.bootLoaderVersion, 1) << ", firmware "
         << juce::String(map.firmwareVersion, 1) << "\n"
         << map.registerCount << " registers, " << map.controlCount << " controls (" << map.padControlCount
         << " keys and pads)\n"
         << "time step " << map.timeStep << " ms, key gain offset " << map.keyGainOffset
         << ", default key gain " << map.defaultKeyGain << ", default curve " << map.defaultCurveIndex
         << ", aftertouch follows curve " << map.defaultAftertouchFollowsCurve << ", AD filter "
         << map.defaultAdcFilter << "\n\ncontrols:";
    for (const auto& c : kControls)
        text << " " << c.name << " " << absentOr(map.*c.field);
    text << "\n\nindex  name                          words  address\n";
    for (int i = 0; i < map.registerCount; ++i)
    {
        const int words = map.registerLength[size_t(i)];
        // The address is printed as eight upper-case hex digits after "0x"; names are padded to 30
        // columns and are not cut.
        text << juce::String(i).paddedLeft(' ', 5) << "  " << registerName(map, i).paddedRight(' ', 30)
             << juce::String(words).paddedLeft(' ', 5) << "  0x"
             << juce::String::toHexString(int(registerAddress(map, i, words).address))
                    .toUpperCase()
                    .paddedLeft('0', 8)
             << "\n";
    }
    // trimEnd drops the newline after the last register row.
    return text.trimEnd();
}

} // namespace

int runMap(const Command& self, const juce::StringArray& args)
{
    // Only --json and the identity options are accepted; any positional argument is refused with
    // exit code 2.
    const ParsedCommandLine parsed = CommandLine(withIdentityOptions({{"--json"}})).parse(args);
    if (!parsed.ok())
        return usageError(self, parsed.error());
    if (!parsed.positionals().isEmpty())
        return usageError(self, "unexpected argument " + parsed.positionals()[0].quoted());
    DeviceIdentity identity;
    juce::String error;
    if (!identityFromArgs(parsed, identity, error))
        return usageError(self, error);

    const RegisterMap map = buildRegisterMap(identity);
    printOut(parsed.has("--json") ? mapAsJson(map) : mapAsTable(map));
    return kExitOk;
}

} // namespace tova::cli
