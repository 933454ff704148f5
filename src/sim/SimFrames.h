#pragma once

#include "sim/KeyboardModel.h"

#include "core/SysexCodec.h"

#include <vector>

namespace tova::sim
{

using Message = std::vector<uint8_t>;
using Messages = std::vector<Message>;

// A request as the keyboard receives it: F0 00 20 63 0F <device> <command> <payload> F7.
struct SysexRequest
{
    uint8_t deviceByte = 0;
    uint8_t command = 0; // command byte & 0x1F
    std::vector<uint8_t> payload;
};

// False for anything that is not a request of this product family (other messages, replies,
// truncated SysEx, data bytes above 0x7F): the keyboard ignores those.
bool parseRequest(const Message& message, SysexRequest& out);

// A reply frame: the command with the reply flag, and the boot-loader flag when the boot loader
// answers.
Message makeReply(uint8_t deviceByte, sysex::Command command, bool fromBootLoader,
                  const std::vector<uint8_t>& payload);

// The 30-byte identity reply: three packed serial words, then the boot-loader and firmware
// versions as three ASCII characters each ("1.6"), a reserved byte.
Message makeIdentityReply(const KeyboardModel& model, bool fromBootLoader);

// A version as the identity reply spells it.
juce::String versionText(float version);

// "F0 00 20 ..." for logs and test failures.
juce::String hexBytes(const Message& message);

} // namespace tova::sim
