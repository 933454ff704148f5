/*
 * Builds a SimConfig from a simulated-keyboard description: parseSimulatedKeyboard takes the first
 * comma-separated part as the port name and hands each further key=value part to applySimOption,
 * which checks the value and writes the matching config field. applySimOption tries, in order, the
 * versions, the bl/bt programming faults, the Bluetooth connection, serial, latency, keys, air and
 * then a table of plain fault counters; any other key is an error. parseVersion and parseInt do
 * the digit checks. parseSimulatedKeyboard works on a local copy and hands it out only when every
 * option parsed.
 */
#include "sim/SimConfig.h"

namespace tova::sim
{

namespace
{

// Measured in UTF-8 bytes, not characters.
constexpr int kMaxPortNameBytes = 64; // the longest name the virtual MIDI bus carries
constexpr int kMaxLatencyMs = 60000;
constexpr int kMax14Bit = 0x3FFF;

// Versions travel as three ASCII characters ("1.6"), so only one digit, a dot and one digit fit.
bool parseVersion(const juce::String& text, float& out)
{
    if (text.length() != 3 || !juce::CharacterFunctions::isDigit(text[0]) || text[1] != '.' ||
        !juce::CharacterFunctions::isDigit(text[2]))
        return false;
    // For example "1.6" gives 1 + 6/10 = 1.6.
    out = float(text[0] - '0') + float(text[2] - '0') / 10.0f;
    return true;
}

bool parseInt(const juce::String& text, int low, int high, int& out)
{
    // Digits only and at most six of them, so getIntValue cannot overflow and negative numbers
    // never pass.
    if (text.isEmpty() || text.length() > 6 || !text.containsOnly("0123456789"))
        return false;
    const int value = text.getIntValue();
    if (value < low || value > high)
        return false;
    out = value;
    return true;
}

} // namespace

bool applySimOption(const juce::String& key, const juce::String& value, SimConfig& config,
                    juce::String& error)
{
    if (key == "bl" || key == "fw" || key == "btfw" || key == "btstack")
    {
        float version = 0.0f;
        if (!parseVersion(value, version))
        {
            error = "bad " + key + " version \"" + value + "\" (expected X.Y, e.g. 1.6)";
            return false;
        }
        // The order of targets must match the order of the names in the list below; the key is
        // known to be one of them, so the index is 0-3.
        float* targets[] = {&config.bootLoaderVersion, &config.firmwareVersion, &config.btFirmwareVersion,
                            &config.btStackVersion};
        *targets[juce::StringArray{"bl", "fw", "btfw", "btstack"}.indexOf(key)] = version;
        return true;
    }
    // Any other key starting with bl or bt, except blskip (a plain counter in the table below), is
    // a programming fault: bl for the boot loader, else the Bluetooth chip. btconn matches neither
    // kind here and falls through to its own check.
    if ((key.startsWith("bl") || key.startsWith("bt")) && key != "blskip")
    {
        auto& faults = key.startsWith("bl") ? config.faults.bootLoader : config.faults.bluetooth;
        const auto kind = key.substring(2);
        juce::StringArray numbers;
        // Numbers may be split by "/" or ",".
        numbers.addTokens(value, "/,", "");
        // With only a step given, the status stays the fault's current errorStatus (7 unless set
        // before).
        int step = 0, status = faults.errorStatus;
        if (kind == "error")
        {
            if (numbers.size() < 1 || numbers.size() > 2 || !parseInt(numbers[0].trim(), 1, 1000000, step) ||
                (numbers.size() == 2 && !parseInt(numbers[1].trim(), 0, 0x7F, status)))
            {
                error = "bad " + key + " \"" + value + "\" (expected STEP or STEP/STATUS, status 0-127)";
                return false;
            }
            faults.errorAtStep = step;
            faults.errorStatus = status;
            return true;
        }
        // drop and unplug take one number, stored as dropAtStep or unplugAtBlock respectively.
        if (kind == "drop" || kind == "unplug")
        {
            if (!parseInt(value, 1, 1000000, step))
            {
                error = "bad " + key + " \"" + value + "\" (expected a " +
                        (kind == "drop" ? "step" : "block") + " number from 1)";
                return false;
            }
            (kind == "drop" ? faults.dropAtStep : faults.unplugAtBlock) = step;
            return true;
        }
    }
    if (key == "btconn")
    {
        juce::StringArray numbers;
        numbers.addTokens(value, "/,", "");
        int v[4] = {};
        constexpr int kHighest[4] = {kMax14Bit, kMax14Bit, kMax14Bit, 0x7F};
        // All four numbers are required: three intervals up to 16383, then flags up to 127.
        bool ok = numbers.size() == 4;
        for (int i = 0; ok && i < 4; ++i)
            ok = parseInt(numbers[i].trim(), 0, kHighest[i], v[i]);
        if (!ok)
        {
            error = "bad Bluetooth connection \"" + value +
                    "\" (expected MIN/MAX/CURRENT/FLAGS: intervals 0-16383, flags 0-127)";
            return false;
        }
        config.btIntervalMin = v[0];
        config.btIntervalMax = v[1];
        config.btIntervalCurrent = v[2];
        config.btFlags = v[3];
        return true;
    }
    if (key == "serial")
    {
        if (value.length() != 24 || !value.containsOnly("0123456789abcdefABCDEF"))
        {
            error = "bad serial \"" + value + "\" (expected 24 hexadecimal digits)";
            return false;
        }
        // Stored upper-case, so upper and lower case spellings give the same serial.
        config.serial = value.toUpperCase();
        return true;
    }
    if (key == "latency")
    {
        if (!parseInt(value, 0, kMaxLatencyMs, config.latencyMs))
        {
            error = "bad latency \"" + value + "\" (expected 0 to " + juce::String(kMaxLatencyMs) + " ms)";
            return false;
        }
        return true;
    }
    if (key == "keys")
    {
        // Only the exact text is accepted, so "025" is rejected.
        if (value != "25" && value != "37")
        {
            error = "bad key count \"" + value + "\" (expected 25 or 37)";
            return false;
        }
        config.keyCount = value.getIntValue();
        return true;
    }
    if (key == "air")
    {
        if (value != "0" && value != "1")
        {
            error = "bad air flag \"" + value + "\" (expected 0 or 1)";
            return false;
        }
        config.air = value.getIntValue();
        return true;
    }
    // Each plain counter option names its SimFaults field by a pointer to member, with the allowed
    // range and an offset added to the parsed value.
    struct Fault
    {
        const char* key;
        int low, high;
        int SimFaults::*field;
        int offset; // what the counter holds for the value given
    };
    static constexpr Fault kFaults[] = {
        {"drop", 0, 1000000, &SimFaults::dropReplies, 0},
        {"late", 0, 1000000, &SimFaults::lateReplies, 0},
        {"duplicate", 0, 1000000, &SimFaults::duplicateReplies, 0},
        {"checksum", 0, 1000000, &SimFaults::badChecksumReplies, 0},
        {"status", 0, 127, &SimFaults::errorStatus, 0},
        {"unplug", 1, 1000000, &SimFaults::unplugAfterRequests, 0},
        {"from", 1, 1000000, &SimFaults::cleanRequests, -1},
        {"blskip", 0, 1000000, &SimFaults::restartsIgnored, 0},
    };
    for (const auto& f : kFaults)
    {
        if (key != f.key)
            continue;
        int n = 0;
        if (!parseInt(value, f.low, f.high, n))
        {
            error = "bad " + key + " \"" + value + "\" (expected " + juce::String(f.low) + " to " +
                    juce::String(f.high) + ")";
            return false;
        }
        // The offset matters only for from: from=1 stores 0 in cleanRequests, so faults start with
        // the first request, and from=3 stores 2, so two requests are answered cleanly first.
        config.faults.*(f.field) = n + f.offset;
        return true;
    }
    error = "unknown option \"" + key +
            "\" (expected bl, fw, serial, latency, keys, air, btfw, btstack, btconn, blerror, bldrop, "
            "blunplug, blskip, "
            "bterror, btdrop, btunplug, drop, late, duplicate, checksum, status, unplug or from)";
    return false;
}

bool parseSimulatedKeyboard(const juce::String& simulated, SimConfig& out, juce::String& error)
{
    juce::StringArray parts;
    parts.addTokens(simulated, ",", "");
    SimConfig config;
    // An empty description or a leading comma leaves the name empty and is rejected.
    config.portName = parts.isEmpty() ? juce::String() : parts[0].trim();
    if (config.portName.isEmpty())
    {
        error = "missing model name (e.g. Tova37)";
        return false;
    }
    // sizeInBytes counts the terminating zero, hence the minus one.
    if (config.portName.toUTF8().sizeInBytes() - 1 > size_t(kMaxPortNameBytes))
    {
        error = "model name longer than " + juce::String(kMaxPortNameBytes) + " bytes";
        return false;
    }
    for (int i = 1; i < parts.size(); ++i)
    {
        const juce::String part = parts[i].trim();
        const int eq = part.indexOfChar('=');
        // Rejects parts with no '=' (-1) and parts with an empty key (0).
        if (eq <= 0)
        {
            error = "bad option \"" + part + "\" (expected key=value)";
            return false;
        }
        if (!applySimOption(part.substring(0, eq).trim(), part.substring(eq + 1).trim(), config, error))
            return false;
    }
    // out is written only here, after every option has parsed.
    out = config;
    return true;
}

} // namespace tova::sim
