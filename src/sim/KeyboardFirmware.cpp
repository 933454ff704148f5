#include "sim/KeyboardFirmware.h"

#include "core/Packing.h"

namespace tova::sim
{

namespace
{

constexpr int kMaxWords = 32;
constexpr size_t kReadPayloadBytes = 1 + packing::kWordBytes; // word count, packed address
constexpr size_t kWriteHeaderBytes = 2;                       // index, word count
constexpr uint8_t kRestartKey[] = {0x33, 0x44, 0x55};

// An acknowledged status that the fault settings may replace: a forced non-zero status refuses
// the request without carrying it out.
bool takeForcedStatus(HandlerContext& context, uint8_t& status)
{
    if (context.forcedStatus < 0)
        return false;
    status = uint8_t(context.forcedStatus & 0x7F);
    context.forcedStatusUsed = true;
    return status != 0;
}

} // namespace

KeyboardFirmware::KeyboardFirmware(const KeyboardModel& m, RegisterBank& b) : model(m), bank(b) {}

bool KeyboardFirmware::handle(const SysexRequest& request, HandlerContext& context, Messages& replies)
{
    switch (sysex::Command(request.command))
    {
    case sysex::Command::Identify:
        replies.push_back(identify());
        return true;
    case sysex::Command::ReadRegister:
        replies.push_back(read(request));
        return true;
    case sysex::Command::WriteRegister:
        replies.push_back(write(request, context));
        return true;
    case sysex::Command::Reset:
        replies.push_back(reset(request, context));
        return true;
    case sysex::Command::RestartBootLoader:
        // No answer: the keyboard goes away and comes back as its boot loader.
        if (request.payload != std::vector<uint8_t>(std::begin(kRestartKey), std::end(kRestartKey)))
            return false;
        context.afterwards = HandlerContext::Afterwards::RestartIntoBootLoader;
        return true;
    default:
        return false;
    }
}

Message KeyboardFirmware::identify() const
{
    return makeIdentityReply(model, false);
}

// Read reply: the register's words packed, then their checksum. A read the keyboard refuses
// is answered with the status alone (the layout of its other acknowledges), which the editor
// sees as a reply too short for the register it asked for.
Message KeyboardFirmware::read(const SysexRequest& request) const
{
    auto refuse = [this](DeviceStatus s)
    { return makeReply(model.deviceByte, sysex::Command::ReadRegister, false, {statusByte(s)}); };
    if (request.payload.size() != kReadPayloadBytes)
        return refuse(DeviceStatus::CorruptedSysex);
    const int wordCount = request.payload[0];
    const uint32_t address = packing::unpackWord(request.payload.data() + 1);
    int index = -1;
    const DeviceStatus status = bank.findByAddress(address, wordCount, index);
    if (status != DeviceStatus::Ok)
        return refuse(status);

    std::vector<uint8_t> payload;
    packing::PackedWriter writer(payload);
    for (uint32_t word : bank.words(index))
        writer.word(word);
    payload.push_back(writer.sum());
    return makeReply(model.deviceByte, sysex::Command::ReadRegister, false, payload);
}

// Write acknowledge: the register index (unused by the editor), then the status.
Message KeyboardFirmware::write(const SysexRequest& request, HandlerContext& context)
{
    const auto& p = request.payload;
    const uint8_t index = p.empty() ? 0 : p[0];
    auto ack = [&](uint8_t status) {
        return makeReply(model.deviceByte, sysex::Command::WriteAck, false, {index, status});
    };

    if (p.size() < kWriteHeaderBytes)
        return ack(statusByte(DeviceStatus::CorruptedSysex));
    const int wordCount = p[1];
    const size_t dataBytes = size_t(wordCount) * packing::kWordBytes;
    if (wordCount < 1 || wordCount > kMaxWords || p.size() != kWriteHeaderBytes + dataBytes + 1)
        return ack(statusByte(DeviceStatus::UnexpectedDataNumber));
    const uint8_t* data = p.data() + kWriteHeaderBytes;
    if (packing::checksum(data, dataBytes) != p.back())
        return ack(statusByte(DeviceStatus::ChecksumMismatch));

    uint8_t forced = 0;
    if (takeForcedStatus(context, forced))
        return ack(forced);

    std::vector<uint32_t> words(size_t(wordCount), 0u);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = packing::unpackWord(data + i * packing::kWordBytes);
    return ack(statusByte(bank.write(index, words)));
}

// Reset acknowledge: from firmware 1.3 the sub-code and the status, before that the status alone.
Message KeyboardFirmware::reset(const SysexRequest& request, HandlerContext& context)
{
    const bool bySubCode = model.resetTakesSubCode();
    const uint8_t subCode = request.payload.empty() ? 0 : request.payload[0];
    auto ack = [&](DeviceStatus s, uint8_t forced = 0)
    {
        const uint8_t status = forced != 0 ? forced : statusByte(s);
        return makeReply(model.deviceByte, sysex::Command::ResetAck, false,
                         bySubCode ? std::vector<uint8_t>{subCode, status} : std::vector<uint8_t>{status});
    };

    if (request.payload.size() != (bySubCode ? 1u : 0u))
        return ack(DeviceStatus::CorruptedSysex);
    if (bySubCode && subCode != sysex::kResetEverything && subCode != sysex::kResetAssignments)
        return ack(DeviceStatus::UnknownCommand);
    uint8_t forced = 0;
    if (takeForcedStatus(context, forced))
        return ack(DeviceStatus::Ok, forced);

    if (bySubCode && subCode == sysex::kResetAssignments)
        bank.resetAssignments();
    else
        bank.factoryReset();
    return ack(DeviceStatus::Ok);
}

} // namespace tova::sim
