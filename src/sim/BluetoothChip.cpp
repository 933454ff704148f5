/*
 * Simulates an Air model's Bluetooth chip as a request handler. Requests on the chip's own device
 * byte get a status or connection-parameter reply. The three update commands are taken on any
 * other device byte and pass through ProgrammingSteps, so injected faults can unplug, drop the
 * acknowledgement or replace its status. Start opens reception with an empty image, blocks append
 * unpacked bytes, and finish verifies the image and only then adopts its version as the chip's
 * firmware.
 */
#include "sim/BluetoothChip.h"

#include "core/FirmwareImageBuilder.h"
#include "core/Packing.h"

#include <algorithm>

namespace tova::sim
{

namespace
{

constexpr uint8_t kStartKey[] = {0x7C, 0x7A, 0x55}; // after the argument byte
constexpr uint8_t kFinishKey[] = {0x55, 0x7A, 0x7C};
constexpr int kSerialChars = 10;
// Largest value that two 7-bit data bytes can carry; every interval is clamped to it before it is
// stored or sent.
constexpr uint16_t kMax14 = 0x3FFF;
// The largest image and the zero padding the editor may add to its last block.
constexpr size_t kImageCapacity = firmware::kMaxBluetoothImageBytes + 3;

// Both nibbles must be decimal digits: 0x21 passes, 0x2A fails.
bool isBcd(uint8_t v)
{
    return (v >> 4) <= 9 && (v & 0x0F) <= 9;
}

} // namespace

uint8_t bcdVersion(float version)
{
    int major = 0, minor = 0;
    firmware::versionDigits(version, major, minor);
    return uint8_t((major << 4) | minor);
}

// A serial that is not exactly ten characters is replaced; a seven-character keyboard serial
// becomes three '0's followed by it.
BluetoothChip::BluetoothChip(const KeyboardModel& m, BluetoothState initial, ProgrammingFaults& pf)
    : model(m), chip(std::move(initial)), faults(pf)
{
    // The chip's own serial: the last ten digits of the keyboard's, unless given.
    if (chip.serial.length() != kSerialChars)
        chip.serial = model.serial.getLastCharacters(kSerialChars).paddedLeft('0', kSerialChars);
}

void BluetoothChip::connectHost(uint16_t interval)
{
    // Any nonzero interval counts as connected and 0 returns to advertising; flags is set to
    // exactly one of the two bits.
    chip.intervalCurrent = std::min(interval, kMax14);
    chip.flags = interval != 0 ? BluetoothState::kConnected : BluetoothState::kAdvertising;
}

bool BluetoothChip::handle(const SysexRequest& request, HandlerContext& context, Messages& replies)
{
    const auto command = sysex::Command(request.command);
    if (request.deviceByte == sysex::kBluetoothDevice)
    {
        if (command == sysex::Command::BtStatus)
            replies.push_back(statusReply());
        else if (command == sysex::Command::BtConnectionParams)
            replies.push_back(connectionReply());
        else
            return false;
        return true;
    }

    // Anything other than the three update commands returns false, so another handler may take it.
    if (command != sysex::Command::BtStartUpdate && command != sysex::Command::BtDataBlock &&
        command != sysex::Command::BtFinishUpdate)
        return false;
    // A start begins a new session in ProgrammingSteps before next() is asked, so injected faults
    // count from that start; next() is told whether this request is a data block.
    if (command == sysex::Command::BtStartUpdate)
        steps.startSession();
    const auto fault = steps.next(faults, command == sysex::Command::BtDataBlock);
    // An unplug fault sends no reply and runs no command; the caller unplugs after this request.
    if (fault == ProgrammingSteps::Fault::Unplug)
    {
        context.afterwards = HandlerContext::Afterwards::Unplug;
        return true;
    }
    uint8_t status = 0;
    // An injected error replaces the status and the command is not run, so reception and the image
    // stay as they were; the mask keeps the byte a valid 7-bit data byte.
    if (fault == ProgrammingSteps::Fault::Error)
        status = uint8_t(faults.errorStatus & 0x7F);
    else if (command == sysex::Command::BtStartUpdate)
        status = statusByte(start(request));
    else if (command == sysex::Command::BtDataBlock)
        status = statusByte(block(request));
    else
        status = statusByte(finish(request));
    // The keyboard acknowledges for its chip, from its own device byte.
    if (fault != ProgrammingSteps::Fault::Drop)
        replies.push_back(makeReply(model.deviceByte, sysex::Command::BtAck, false, {status}));
    return true;
}

// Status: ten serial characters, the firmware and stack versions, each byte nibble-packed.
Message BluetoothChip::statusReply() const
{
    std::vector<uint8_t> payload;
    uint8_t packed[2];
    auto add = [&](uint8_t byte)
    {
        packing::packNibbles(byte, packed);
        payload.insert(payload.end(), std::begin(packed), std::end(packed));
    };
    const auto serial = chip.serial.paddedRight(' ', kSerialChars);
    for (int i = 0; i < kSerialChars; ++i)
        add(uint8_t(serial[i] & 0x7F));
    add(bcdVersion(chip.firmwareVersion));
    add(bcdVersion(chip.stackVersion));
    return makeReply(sysex::kBluetoothDevice, sysex::Command::BtStatusReply, false, payload);
}

// Connection parameters: minimum, maximum and current interval as 14-bit values, then the flags.
Message BluetoothChip::connectionReply() const
{
    std::vector<uint8_t> payload;
    uint8_t packed[2];
    for (uint16_t v : {chip.intervalMin, chip.intervalMax, chip.intervalCurrent})
    {
        packing::pack14(std::min(v, kMax14), packed);
        payload.insert(payload.end(), std::begin(packed), std::end(packed));
    }
    payload.push_back(uint8_t(chip.flags & 0x7F));
    return makeReply(sysex::kBluetoothDevice, sysex::Command::BtConnectionParamsReply, false, payload);
}

DeviceStatus BluetoothChip::start(const SysexRequest& request)
{
    const auto& p = request.payload;
    // The payload is one argument byte, whose value is not checked, followed by exactly the three
    // key bytes.
    if (p.size() != 1 + std::size(kStartKey) ||
        !std::equal(std::begin(kStartKey), std::end(kStartKey), p.begin() + 1))
        return DeviceStatus::CorruptedSysex;
    receiving = true;
    image.clear();
    return DeviceStatus::Ok;
}

// Block: byte count c, c nibble-packed bytes, their checksum.
DeviceStatus BluetoothChip::block(const SysexRequest& request)
{
    if (!receiving)
        return DeviceStatus::WrongCommandSequence;
    const auto& p = request.payload;
    if (p.empty())
        return DeviceStatus::UnexpectedDataNumber;
    const size_t count = p[0];
    // A count of 3 needs 1 + 6 + 1 = 8 payload bytes; a count of 0 is refused.
    if (count < 1 || p.size() != 1 + 2 * count + 1)
        return DeviceStatus::UnexpectedDataNumber;
    if (packing::checksum(p.data() + 1, 2 * count) != p.back())
        return DeviceStatus::ChecksumMismatch;
    // A block that would pass capacity is refused whole, and nothing of it is appended.
    if (image.size() + count > kImageCapacity)
        return DeviceStatus::AddressOutOfRange;
    for (size_t i = 0; i < count; ++i)
        image.push_back(packing::unpackNibbles(p.data() + 1 + 2 * i));
    return DeviceStatus::Ok;
}

DeviceStatus BluetoothChip::finish(const SysexRequest& request)
{
    const auto& p = request.payload;
    // The key is checked before the sequence, so a wrong key gives CorruptedSysex even when no
    // start was received.
    if (p.size() != std::size(kFinishKey) ||
        !std::equal(std::begin(kFinishKey), std::end(kFinishKey), p.begin()))
        return DeviceStatus::CorruptedSysex;
    if (!receiving)
        return DeviceStatus::WrongCommandSequence;
    // Reception ends and the image is discarded whether or not verification passes, so a failed
    // finish needs a new start.
    receiving = false;
    float version = 0.0f;
    const DeviceStatus status = verifyBluetoothImage(image, version);
    image.clear();
    if (status != DeviceStatus::Ok)
        return status; // the chip keeps the firmware it had
    chip.firmwareVersion = version;
    return DeviceStatus::Ok;
}

DeviceStatus verifyBluetoothImage(const std::vector<uint8_t>& image, float& version)
{
    // Anything shorter than 4 bytes, or whose byte at index 3 differs from kBtFirstWordTopByte, is
    // refused before any marker search.
    if (image.size() < 4 || image[3] != firmware::kBtFirstWordTopByte)
        return DeviceStatus::VerificationFailed;
    // Only the first place matching '|' '=' x x '=' '|' decides: its first inner byte must be BCD,
    // 0x21 giving 2.1. A match with a non-BCD byte fails at once instead of searching further.
    for (size_t i = 0; i + firmware::kBtMarkerBytes <= image.size(); ++i)
    {
        if (image[i] != '|' || image[i + 1] != '=' || image[i + 4] != '=' || image[i + 5] != '|')
            continue;
        const uint8_t v = image[i + 2];
        if (!isBcd(v))
            return DeviceStatus::VerificationFailed;
        version = float(v >> 4) + float(v & 0x0F) / 10.0f;
        return DeviceStatus::Ok;
    }
    return DeviceStatus::VerificationFailed;
}

} // namespace tova::sim
