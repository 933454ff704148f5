#include "sim/KeyboardSimulator.h"

namespace tova::sim
{

KeyboardSimulator::KeyboardSimulator(SimConfig config)
    : cfg(std::move(config)), kbd(KeyboardModel::fromConfig(cfg)), bank(kbd),
      firmware(std::make_unique<KeyboardFirmware>(kbd, bank)),
      bootLoader(isBootLoaderPort(cfg.portName) ? std::make_unique<BootLoader>(kbd) : nullptr)
{
    faults = cfg.faults;
}

KeyboardSimulator::~KeyboardSimulator() = default;

std::vector<std::vector<uint8_t>> KeyboardSimulator::receive(const std::vector<uint8_t>& message)
{
    requestLog.push_back(message);
    if (!pluggedIn)
        return {};
    if (faults.unplugAfterRequests >= 0 && --faults.unplugAfterRequests <= 0)
    {
        faults.unplugAfterRequests = -1;
        unplug();
        return {};
    }
    if (!acceptsRequest(message))
        return {};

    SysexRequest request;
    if (!parseRequest(message, request))
        return {}; // live playing and other traffic get no SysEx answer
    RequestHandler* handler = handlerFor(request.deviceByte);
    if (handler == nullptr)
        return {};
    // Until the clean requests are used up, the reply faults wait.
    const bool clean = faults.cleanRequests > 0;
    if (clean)
        --faults.cleanRequests;
    HandlerContext context;
    context.forcedStatus = clean ? -1 : faults.errorStatus;
    Messages replies;
    if (!handler->handle(request, context, replies))
        return {};
    if (context.forcedStatusUsed)
        faults.errorStatus = -1;
    return clean ? replies : applyReplyFaults(std::move(replies));
}

bool KeyboardSimulator::acceptsRequest(const std::vector<uint8_t>& message)
{
    if (!strict)
        return true;
    if (expectations.empty())
    {
        unexpectedRequests.add("unexpected request " + hexBytes(message) + " (nothing more expected)");
        return false;
    }
    if (!expectations.front().matcher(message))
    {
        unexpectedRequests.add("unexpected request " + hexBytes(message) + " (expected " +
                               expectations.front().description + ")");
        return false;
    }
    expectations.erase(expectations.begin());
    return true;
}

// Requests carry the device byte of the keyboard they are meant for: 0 before identification (and
// always for the original keyboard), 5 for an Air model's Bluetooth chip.
RequestHandler* KeyboardSimulator::handlerFor(uint8_t deviceByte)
{
    if (deviceByte == sysex::kBluetoothDevice)
        return nullptr; // the Bluetooth chip is not simulated yet
    if (bootLoader != nullptr)
        return deviceByte == 0 ? bootLoader.get() : nullptr;
    if (deviceByte != 0 && deviceByte != kbd.deviceByte)
        return nullptr;
    return firmware.get();
}

Messages KeyboardSimulator::applyReplyFaults(Messages replies)
{
    Messages out;
    for (auto& reply : replies)
    {
        // Only a read reply with data carries a checksum (the byte before F7).
        const bool isReadData =
            reply.size() > 9 && (reply[size_t(sysex::kCommandOffset)] & sysex::kCommandMask) ==
                                    uint8_t(sysex::Command::ReadRegister);
        if (isReadData && faults.badChecksumReplies > 0)
        {
            --faults.badChecksumReplies;
            auto& sum = reply[reply.size() - 2];
            sum = uint8_t((sum + 1) & 0x7F);
        }
        if (faults.dropReplies > 0)
        {
            --faults.dropReplies;
            continue;
        }
        if (faults.lateReplies > 0)
        {
            --faults.lateReplies;
            held.push_back(std::move(reply));
            continue;
        }
        out.push_back(reply);
        if (faults.duplicateReplies > 0)
        {
            --faults.duplicateReplies;
            out.push_back(reply);
        }
    }
    return out;
}

std::vector<std::vector<uint8_t>> KeyboardSimulator::releaseLate()
{
    Messages out;
    out.swap(held);
    return out;
}

void KeyboardSimulator::expectRequest(std::function<bool(const std::vector<uint8_t>&)> matcher,
                                      juce::String description)
{
    expectations.push_back({std::move(matcher), std::move(description)});
}

void KeyboardSimulator::expectRequest(const std::vector<uint8_t>& bytes, juce::String description)
{
    expectRequest([bytes](const std::vector<uint8_t>& m) { return m == bytes; },
                  description + " [" + hexBytes(bytes) + "]");
}

void KeyboardSimulator::unplug()
{
    if (!pluggedIn)
        return;
    pluggedIn = false;
    held.clear(); // what it had not sent yet is lost with it
    if (onUnplug)
        onUnplug();
}

void KeyboardSimulator::replug()
{
    pluggedIn = true;
}

} // namespace tova::sim
