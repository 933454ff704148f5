#pragma once

#include "core/RegisterMap.h"

#include <array>
#include <vector>

namespace tova::sysex
{

// Frame: F0 00 20 63 0F <device byte> <command byte> <payload> F7.
constexpr uint8_t kManufacturer[3] = {0x00, 0x20, 0x63};
constexpr uint8_t kFamily = 0x0F;
constexpr int kDeviceByteOffset = 5;
constexpr int kCommandOffset = 6;
constexpr int kPayloadOffset = 7;
constexpr uint8_t kCommandMask = 0x1F;
constexpr uint8_t kBootLoaderFlag = 0x20; // replies: the keyboard runs its boot loader
constexpr uint8_t kReplyFlag = 0x40;      // set in every reply
constexpr uint8_t kAnyDevice = 0xFF;      // expectedDeviceByte after an identity request
constexpr uint8_t kBluetoothDevice = 5;   // the Air model's Bluetooth chip
constexpr size_t kReceiveBufferSize = 256;

enum class Command : uint8_t
{
    Identify = 0x00,
    StartProgramming = 0x01,
    BootLoaderAck = 0x02,
    EraseFlash = 0x04,
    ProgramBlock = 0x05,
    FinishProgramming = 0x06,
    ReadRegister = 0x07,
    RestartBootLoader = 0x08,
    WriteRegister = 0x09,
    WriteAck = 0x0A,
    Reset = 0x0B,
    ResetAck = 0x0C,
    MotionSensor = 0x0F,
    BtStartUpdate = 0x10,
    BtAck = 0x11,
    BtDataBlock = 0x12,
    BtFinishUpdate = 0x13,
    BtStatus = 0x14,
    BtStatusReply = 0x15,
    BtConnectionParams = 0x17,
    BtConnectionParamsReply = 0x18,
    EmcTestError = 0x1B,
    ConnectionIntervalError = 0x1C,
};

constexpr uint8_t kResetEverything = 0x11;
constexpr uint8_t kResetAssignments = 0x22;
constexpr uint8_t kMotionCalibrate = 0x33;
constexpr int kProgramBlockBytes = 128;
constexpr int kBtBlockBytes = 64;

// A request ready to send, or the reason it was refused.
struct Request
{
    int code = 0;                   // 0, 8 (refused), 9 (not a SysEx), 13-15 (validation / address)
    juce::String message;           // the validation message, when validation refused it
    std::vector<uint8_t> bytes;     // the whole message, F0 ... F7
    uint8_t expectedDeviceByte = 0; // device byte the reply must carry
    bool ok() const { return code == 0; }
};

// Everything a builder needs besides its arguments.
struct RequestContext
{
    const RegisterMap& map; // versions, lengths, validation
    uint8_t deviceByte = 0; // the connected keyboard's device byte
};

// One builder per request of the keyboard's command table.
Request buildIdentify();
Request buildStartProgramming(const RequestContext& ctx);
Request buildEraseFlash(const RequestContext& ctx);
Request buildFinishProgramming(const RequestContext& ctx);
Request buildRestartBootLoader(const RequestContext& ctx);
Request buildReadRegister(const RequestContext& ctx, int index);
Request buildWriteRegister(const RequestContext& ctx, int index, const uint32_t* values, int words);
Request buildReset(const RequestContext& ctx, uint8_t subCode = kResetEverything);
Request buildMotionSensor(const RequestContext& ctx, uint8_t subCode);
Request buildBtStartUpdate(const RequestContext& ctx, uint8_t argument = 1);
Request buildBtFinishUpdate(const RequestContext& ctx);
Request buildBtStatus(const RequestContext& ctx, uint8_t argument = kBluetoothDevice);
Request buildBtConnectionParams(const RequestContext& ctx, uint8_t argument = kBluetoothDevice);

// Block builders for the firmware and Bluetooth images. Both advance one shared transfer
// cursor (a byte offset into the image) by the bytes they consumed.
Request buildProgramBlock(const RequestContext& ctx, const uint8_t* image, size_t imageSize,
                          uint32_t& cursor);
Request buildBtDataBlock(const RequestContext& ctx, const uint8_t* image, size_t imageSize, uint32_t& cursor);

// The generic entry: any command code, as the controller's sendCommand takes it. Codes outside
// the request table are refused with 8.
Request buildCommand(const RequestContext& ctx, int code, uint8_t argument, const uint32_t* values,
                     int words);

enum class ReplyKind
{
    Dropped, // failed the header or device-byte checks, or too long: ignored silently
    Identity,
    BootLoaderAck,
    Read,
    WriteAck,
    ResetAck,
    BtAck,
    BtStatus,
    BtConnectionParams,
    EmcTestError,
    ConnectionIntervalError,
    Unknown, // unknown reply code: code 8
};

// What the parser needs from the controller's state.
struct ParseContext
{
    uint8_t expectedDeviceByte = kAnyDevice;
    int expectedWords = 1;        // registerLength of the register being read
    float firmwareVersion = 0.0f; // selects the reset acknowledge's layout
};

struct Reply
{
    ReplyKind kind = ReplyKind::Dropped;
    int code = 0; // 0 handled; an acknowledge's status; 2 checksum; 9 corrupted; 10 sequence; 8 unknown
    uint8_t deviceByte = 0;
    uint8_t command = 0; // command byte & 0x1F
    bool bootLoaderFlag = false;

    // Identity
    juce::String serial;
    float bootLoaderVersion = 0.0f;
    float firmwareVersion = 0.0f;
    bool bootLoaderMode = false;
    uint8_t reservedByte = 0;

    // Acknowledges
    uint8_t status = 0;
    uint8_t subCode = 0; // reset acknowledge, fw > 1.25

    // Read
    std::array<uint32_t, kMaxRegisterWords> words{};
    int wordCount = 0;

    // Bluetooth status and connection parameters
    juce::String btSerial, btFirmwareVersion, btStackVersion; // versions as "2.1"
    int intervalMin = 0, intervalMax = 0, intervalCurrent = 0;
    uint8_t statusFlags = 0;

    // 0x1B / 0x1C
    int errorNumber = 0;
};

// Parses one complete SysEx message (F0 ... F7) as the controller receives it. Never reads past
// size; a message longer than the receive buffer is dropped.
Reply parseReply(const uint8_t* data, size_t size, const ParseContext& ctx);

// Human-readable name of a reply kind ("identity", "read", ...), for tovactl.
juce::String replyKindName(ReplyKind kind);

// "Error While communicating with keyboard:\n\n" + the text of the code.
juce::String errorText(int code, bool bluetoothUpdateRunning = false);

} // namespace tova::sysex
