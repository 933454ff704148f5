#pragma once

#include "server/ReleaseFolder.h"

#include <juce_core/juce_core.h>

namespace tova::server
{

// Ways the server misbehaves on demand, so the program's handling of a bad server can be tested.
enum class Fault
{
    Drop,          // every request: the answer's headers, then the connection is closed
    Slow,          // every request: the answer waits delayMs first
    WrongLength,   // check: announces a length one byte longer than the image
    WrongChecksum, // check: announces a checksum one off
    Truncate,      // download: only the first half of the image is sent
    Oversize,      // download: an endless body instead of the image
};

struct FaultName
{
    const char* name;
    Fault fault;
};
constexpr FaultName kFaultNames[] = {
    {"drop", Fault::Drop},
    {"slow", Fault::Slow},
    {"wrong-length", Fault::WrongLength},
    {"wrong-checksum", Fault::WrongChecksum},
    {"truncate", Fault::Truncate},
    {"oversize", Fault::Oversize},
};

struct ServerSettings
{
    ReleaseFolder releases{juce::File()};
    float newestApplication = 0.0f;        // a lower application version is told a newer one exists
    float newestFirmwareSupported = 99.9f; // a keyboard above this needs a newer application
    int delayMs = 2000;
    juce::Array<Fault> faults;

    bool has(Fault fault) const { return faults.contains(fault); }
};

} // namespace tova::server
