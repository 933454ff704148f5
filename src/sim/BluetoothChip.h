#pragma once

#include "sim/BootLoader.h"
#include "sim/DeviceStatus.h"
#include "sim/ProgrammingFaults.h"
#include "sim/RequestHandler.h"

namespace tova::sim
{

// What an Air model's Bluetooth chip reports: its identity and its link to a BLE host.
struct BluetoothState
{
    juce::String serial;          // ten characters
    float firmwareVersion = 1.2f; // one BCD byte on the wire
    float stackVersion = 3.1f;    // one BCD byte on the wire
    uint16_t intervalMin = 6;     // connection intervals in units of 1.25 ms (14 bits)
    uint16_t intervalMax = 12;
    uint16_t intervalCurrent = 0; // 0 while no host is connected
    uint8_t flags = kAdvertising; // bit 0 connected, bit 1 advertising

    static constexpr uint8_t kConnected = 0x01;
    static constexpr uint8_t kAdvertising = 0x02;
};

// The Bluetooth chip of an Air model. It answers its own device byte (5) with its status and
// connection parameters, and takes a new firmware through the running keyboard: start, blocks of
// nibble-packed bytes, finish, each acknowledged by the keyboard. The finish checks the image's
// first word and version marker before the chip runs it.
class BluetoothChip : public RequestHandler
{
public:
    BluetoothChip(const KeyboardModel& model, BluetoothState initial, ProgrammingFaults& faults);

    bool handle(const SysexRequest& request, HandlerContext& context, Messages& replies) override;

    BluetoothState& state() { return chip; }
    const BluetoothState& state() const { return chip; }
    size_t bytesReceived() const { return image.size(); }

    // The chip's status as the keyboard identifies it to a BLE host: a host connects with an
    // interval within min..max (0 = the chip is no longer connected, and advertises again).
    void connectHost(uint16_t interval);

private:
    Message statusReply() const;
    Message connectionReply() const;
    DeviceStatus start(const SysexRequest& request);
    DeviceStatus block(const SysexRequest& request);
    DeviceStatus finish(const SysexRequest& request);

    const KeyboardModel& model;
    BluetoothState chip;
    ProgrammingFaults& faults;
    ProgrammingSteps steps;
    bool receiving = false;
    std::vector<uint8_t> image;
};

// The version a Bluetooth chip image carries in its marker, or VerificationFailed when its first
// word or marker are not those of a chip image.
DeviceStatus verifyBluetoothImage(const std::vector<uint8_t>& image, float& version);

// A version as the chip's one BCD byte (2.1 -> 0x21).
uint8_t bcdVersion(float version);

} // namespace tova::sim
