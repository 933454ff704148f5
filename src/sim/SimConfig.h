#pragma once

#include "sim/ProgrammingFaults.h"

#include <juce_core/juce_core.h>

namespace tova::sim
{

// Faults on demand. Each counter is used up one reply (or request) at a time.
struct SimFaults
{
    int dropReplies = 0;          // lose the next n replies
    int lateReplies = 0;          // hold the next n replies until releaseLate()
    int duplicateReplies = 0;     // send the next n replies twice
    int badChecksumReplies = 0;   // corrupt the checksum of the next n read replies
    int errorStatus = -1;         // the next write/reset acknowledge carries this status (then -1)
    int unplugAfterRequests = -1; // unplug when the n-th further request arrives, unanswered
    int cleanRequests = 0;        // the reply faults above wait until n more requests were answered
    int restartsIgnored = 0;      // the next n boot-loader restarts come back running the firmware
    ProgrammingFaults bootLoader; // firmware programming through the boot loader
    ProgrammingFaults bluetooth;  // the Bluetooth chip's programming (Air models)
};

// What a simulated keyboard is: the port name the editor sees, its versions, serial and speed.
struct SimConfig
{
    // The port name, e.g. "Tova37", "Tova25", "Tova Air 25 BLE", "Tova Air 37 USB", "Tova", "Vexlink".
    // The model follows from it: "37" in the name -> 37 keys, else 25; "Air" (or the Vexlink
    // adapter, which only links Air keyboards) -> an Air model.
    juce::String portName{"Tova37"};
    float bootLoaderVersion = 1.6f;
    float firmwareVersion = 2.1f;
    juce::String serial; // 24 hexadecimal digits; empty = derived from the port name
    int latencyMs = 0;   // time from a request to its replies (timed delivery, tova-sim)
    int keyCount = 0;    // 0 = from the port name; else 25 or 37
    int air = -1;        // -1 = from the port name; else 0 or 1
    SimFaults faults;    // what goes wrong, from the start

    // An Air model's Bluetooth chip: versions, connection intervals (units of 1.25 ms, 0-16383)
    // and flags (bit 0 connected, bit 1 advertising).
    float btFirmwareVersion = 1.2f;
    float btStackVersion = 3.1f;
    int btIntervalMin = 6;
    int btIntervalMax = 12;
    int btIntervalCurrent = 0;
    int btFlags = 2;
};

// Parses "Tova37" or "Tova Air 25 BLE,bl=1.4,fw=1.2,serial=...,latency=5" (options also keys=25|37,
// air=0|1, for the Bluetooth chip btfw=X.Y, btstack=X.Y, btconn=MIN/MAX/CURRENT/FLAGS, and the
// programming faults blerror=STEP/STATUS, bldrop=STEP, blunplug=BLOCK, blskip=N and bterror, btdrop,
// btunplug the same for the Bluetooth chip; and the reply faults drop=N, late=N, duplicate=N,
// checksum=N, status=S, unplug=N, from=N: the reply faults start with the from-th request, 1
// being the identity request; unplug=N unplugs when the N-th request arrives). Returns false
// with the reason in error when the text is malformed; out is then left as it was.
bool parseSimulatedKeyboard(const juce::String& simulated, SimConfig& out, juce::String& error);

// One option of a --simulate description, by key ("bl", "fw", "serial", "latency", "keys", "air",
// "btfw", "btstack", "btconn", a reply or programming fault; their numbers may also be separated by
// commas); tova-sim's
// command line uses the same checks.
bool applySimOption(const juce::String& key, const juce::String& value, SimConfig& config,
                    juce::String& error);

} // namespace tova::sim
