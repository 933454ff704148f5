#include "sim/KeyboardSimulator.h"

#include "sim/LivePlaying.h"

namespace tova::sim
{

KeyboardSimulator::KeyboardSimulator(SimConfig config)
    : cfg(std::move(config)), kbd(KeyboardModel::fromConfig(cfg)), bank(kbd),
      firmware(std::make_unique<KeyboardFirmware>(kbd, bank)), bootLoader(kbd, flash, faults.bootLoader)
{
    flash.firmwareVersion = kbd.firmwareVersion;
    faults = cfg.faults;
    // A keyboard that shows up as its boot loader has no firmware it could start instead.
    bootLoaderRunning = isBootLoaderPort(cfg.portName);
    flash.firmwareValid = !bootLoaderRunning;
    if (kbd.isAir)
    {
        BluetoothState initial;
        initial.firmwareVersion = cfg.btFirmwareVersion;
        initial.stackVersion = cfg.btStackVersion;
        initial.intervalMin = uint16_t(cfg.btIntervalMin);
        initial.intervalMax = uint16_t(cfg.btIntervalMax);
        initial.intervalCurrent = uint16_t(cfg.btIntervalCurrent);
        initial.flags = uint8_t(cfg.btFlags);
        chip = std::make_unique<BluetoothChip>(kbd, initial, faults.bluetooth);
    }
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
    RequestHandler* handler = handlerFor(request);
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
    using After = HandlerContext::Afterwards;
    if (context.afterwards == After::Unplug)
    {
        unplug();
        return {};
    }
    if (!clean)
        replies = applyReplyFaults(std::move(replies));
    if (context.afterwards == After::RestartIntoBootLoader && faults.restartsIgnored > 0)
    {
        --faults.restartsIgnored; // the restart did not take: the firmware starts again
        context.afterwards = After::RestartIntoFirmware;
    }
    if (context.afterwards == After::RestartIntoBootLoader ||
        context.afterwards == After::RestartIntoFirmware)
        restartInto(context.afterwards == After::RestartIntoBootLoader);
    return replies;
}

// The keyboard resets and enumerates again under the name of what it runs now. A new firmware
// version may lay its bank out differently: the bank starts from factory defaults.
void KeyboardSimulator::restartInto(bool intoBootLoader)
{
    held.clear();
    restarted = true;
    bootLoaderRunning = intoBootLoader || !flash.firmwareValid;
    if (bootLoaderRunning)
    {
        bootLoader.enter();
        return;
    }
    if (flash.firmwareVersion != kbd.firmwareVersion)
    {
        kbd.firmwareVersion = flash.firmwareVersion;
        bank = RegisterBank(kbd);
    }
}

bool KeyboardSimulator::takeRestart()
{
    return std::exchange(restarted, false);
}

juce::String KeyboardSimulator::portName() const
{
    if (bootLoaderRunning)
        return isBootLoaderPort(cfg.portName) ? cfg.portName : juce::String("ZAN BL");
    if (!isBootLoaderPort(cfg.portName))
        return cfg.portName;
    // Configured as a bare boot loader: once programmed it names itself after its model.
    return juce::String(kbd.isAir ? "Tova Air " : "Tova") + juce::String(kbd.keyCount) +
           (kbd.isAir ? " USB" : "");
}

Messages KeyboardSimulator::play(int controlCode, int value) const
{
    if (!pluggedIn || bootLoaderRunning)
        return {};
    return playControl(bank, controlCode, value);
}

Messages KeyboardSimulator::release(int controlCode) const
{
    if (!pluggedIn || bootLoaderRunning)
        return {};
    return releaseControl(bank, controlCode);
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
// The Bluetooth chip answers only while the keyboard's firmware runs; its programming goes
// through the keyboard under the keyboard's device byte.
RequestHandler* KeyboardSimulator::handlerFor(const SysexRequest& request)
{
    const uint8_t deviceByte = request.deviceByte;
    if (bootLoaderRunning)
        return deviceByte == 0 ? &bootLoader : nullptr;
    if (deviceByte == sysex::kBluetoothDevice)
        return chip.get();
    if (deviceByte != 0 && deviceByte != kbd.deviceByte)
        return nullptr;
    const auto command = sysex::Command(request.command);
    if (command == sysex::Command::BtStartUpdate || command == sysex::Command::BtDataBlock ||
        command == sysex::Command::BtFinishUpdate)
        return chip.get();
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
    if (pluggedIn)
        return;
    pluggedIn = true;
    // Power-up: the boot loader starts the firmware if the flash holds a complete one.
    restartInto(false);
    restarted = false; // plugging in is its own re-enumeration
}

} // namespace tova::sim
