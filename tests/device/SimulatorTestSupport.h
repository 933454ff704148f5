#pragma once

// Small helpers for tests that talk to the simulator with the editor's own request builders and
// reply parser, so that both sides of the dialogue are checked against each other.
#include "core/RegisterMap.h"
#include "core/SysexCodec.h"
#include "sim/KeyboardSimulator.h"

#include <gtest/gtest.h>

namespace tova::sim::testing
{

using Bytes = std::vector<uint8_t>;

inline SimConfig simulated(const char* description)
{
    SimConfig config;
    juce::String error;
    EXPECT_TRUE(parseSimulatedKeyboard(description, config, error)) << description << ": " << error;
    return config;
}

// The editor's map for this keyboard, as it builds it after an identity reply.
inline RegisterMap editorMap(const KeyboardSimulator& sim)
{
    DeviceIdentity identity;
    identity.keyCount = sim.keyCount();
    identity.isAir = sim.isAir();
    identity.bootLoaderVersion = sim.config().bootLoaderVersion;
    identity.firmwareVersion = sim.firmwareVersion();
    return buildRegisterMap(identity);
}

inline sysex::Reply parse(const Bytes& reply, uint8_t expectedDevice = sysex::kAnyDevice)
{
    sysex::ParseContext ctx;
    ctx.expectedDeviceByte = expectedDevice;
    return sysex::parseReply(reply.data(), reply.size(), ctx);
}

// A request frame built by hand, for what the editor's builders would refuse to make.
inline Bytes frame(uint8_t device, uint8_t command, const Bytes& payload)
{
    Bytes m{0xF0, 0x00, 0x20, 0x63, 0x0F, device, command};
    for (uint8_t b : payload) // not insert(): GCC 12 warns falsely about a range insert here
        m.push_back(b);
    m.push_back(0xF7);
    return m;
}

// Sends one request and returns the status of its single acknowledge of the given kind, or -1
// when the keyboard did not answer with exactly one such acknowledge.
inline int ackStatus(KeyboardSimulator& sim, const Bytes& request, sysex::ReplyKind kind)
{
    const auto replies = sim.receive(request);
    if (replies.size() != 1)
        return -1;
    const auto reply = parse(replies[0]);
    return reply.kind == kind ? int(reply.status) : -1;
}

} // namespace tova::sim::testing
