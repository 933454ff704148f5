/*
 * Simulates the keyboard's boot loader as a request handler. Identify is answered as a boot loader
 * with device byte 0. The four programming commands pass through ProgrammingSteps for injected
 * faults, then through a stage machine running Idle, Started, Erased. Start and erase each need
 * their key, erase marks the flash's firmware invalid, and blocks append little-endian words to
 * the image. Finish verifies the image against this boot loader's version before marking the
 * firmware valid and asking for a restart into it.
 */
#include "sim/BootLoader.h"

#include "core/FirmwareImageBuilder.h"
#include "core/Packing.h"

#include <algorithm>

namespace tova::sim
{

namespace
{

// The fixed keys that guard the programming commands against stray messages.
constexpr uint8_t kStartKey[] = {0x7A, 0x7C, 0x55};
constexpr uint8_t kEraseKey[] = {0x70, 0x72, 0x74};
constexpr uint8_t kFinishKey[] = {0x55, 0x7C, 0x7A};
// Most words one ProgramBlock may carry.
constexpr int kMaxBlockWords = 32;
// The firmware's flash area in whole words: the largest image, its last word zero-filled.
constexpr size_t kFlashBytes = (firmware::kMaxKeyboardImageBytes + 3) / 4 * 4;

// The payload must equal the key exactly; a longer payload that begins with the key is refused.
template <size_t N> bool carriesKey(const SysexRequest& request, const uint8_t (&key)[N])
{
    return request.payload.size() == N && std::equal(std::begin(key), std::end(key), request.payload.begin());
}

bool isDigit(uint8_t c)
{
    return c >= '0' && c <= '9';
}

bool isProgrammingCommand(sysex::Command c)
{
    return c == sysex::Command::StartProgramming || c == sysex::Command::EraseFlash ||
           c == sysex::Command::ProgramBlock || c == sysex::Command::FinishProgramming;
}

} // namespace

BootLoader::BootLoader(const KeyboardModel& m, FlashMemory& f, ProgrammingFaults& pf)
    : model(m), flash(f), faults(pf)
{
}

void BootLoader::enter()
{
    stage = Stage::Idle;
    image.clear();
}

bool BootLoader::handle(const SysexRequest& request, HandlerContext& context, Messages& replies)
{
    const auto command = sysex::Command(request.command);
    if (command == sysex::Command::Identify)
    {
        // Works on a copy, so the shared model's deviceByte is left as it is.
        KeyboardModel asBootLoader = model;
        asBootLoader.deviceByte = 0; // the boot loader does not know which model it is in
        replies.push_back(makeIdentityReply(asBootLoader, true));
        return true;
    }
    if (!isProgrammingCommand(command))
        return false;

    if (command == sysex::Command::StartProgramming)
        steps.startSession();
    const auto fault = steps.next(faults, command == sysex::Command::ProgramBlock);
    if (fault == ProgrammingSteps::Fault::Unplug)
    {
        context.afterwards = HandlerContext::Afterwards::Unplug;
        return true;
    }

    DeviceStatus status = DeviceStatus::Ok;
    uint8_t statusOut = 0;
    // An injected error replaces the status and the command is not run, so stage and image are
    // untouched.
    if (fault == ProgrammingSteps::Fault::Error)
        statusOut = uint8_t(faults.errorStatus & 0x7F);
    else
    {
        switch (command)
        {
        case sysex::Command::StartProgramming:
            status = start(request);
            break;
        case sysex::Command::EraseFlash:
            status = erase(request);
            break;
        case sysex::Command::ProgramBlock:
            status = block(request);
            break;
        // Only FinishProgramming reaches here, because isProgrammingCommand has already filtered
        // everything else.
        default:
            status = finish(request, context);
            break;
        }
        statusOut = statusByte(status);
    }
    if (fault != ProgrammingSteps::Fault::Drop)
        replies.push_back(makeReply(0, sysex::Command::BootLoaderAck, true, {statusOut}));
    return true;
}

DeviceStatus BootLoader::start(const SysexRequest& request)
{
    if (!carriesKey(request, kStartKey))
        return DeviceStatus::CorruptedSysex;
    // A start from any stage resets to Started and discards received words; the flash is untouched
    // until the erase.
    stage = Stage::Started;
    image.clear();
    return DeviceStatus::Ok;
}

DeviceStatus BootLoader::erase(const SysexRequest& request)
{
    if (!carriesKey(request, kEraseKey))
        return DeviceStatus::CorruptedSysex;
    // Erase needs a fresh start: once blocks are being received, a second erase is refused until
    // another start.
    if (stage != Stage::Started)
        return DeviceStatus::WrongCommandSequence;
    // From here on the keyboard has no firmware until a complete image is programmed.
    flash.firmwareValid = false;
    stage = Stage::Erased;
    image.clear();
    return DeviceStatus::Ok;
}

// Block: word count n, n packed words, their checksum. The words are stored little-endian, in
// the order received.
DeviceStatus BootLoader::block(const SysexRequest& request)
{
    if (stage != Stage::Erased)
        return DeviceStatus::WrongCommandSequence;
    const auto& p = request.payload;
    if (p.empty())
        return DeviceStatus::UnexpectedDataNumber;
    const int words = p[0];
    const size_t packedBytes = size_t(words) * packing::kWordBytes;
    // Zero words and more than 32 are refused, and the payload must be exactly the count byte,
    // words times kWordBytes packed bytes, and the checksum.
    if (words < 1 || words > kMaxBlockWords || p.size() != 1 + packedBytes + 1)
        return DeviceStatus::UnexpectedDataNumber;
    if (packing::checksum(p.data() + 1, packedBytes) != p.back())
        return DeviceStatus::ChecksumMismatch;
    // The capacity is kFlashBytes; a block that would pass it is refused whole, and nothing of it
    // is appended.
    if (image.size() + size_t(words) * 4 > kFlashBytes)
        return DeviceStatus::AddressOutOfRange;
    for (int i = 0; i < words; ++i)
    {
        const uint32_t word = packing::unpackWord(p.data() + 1 + size_t(i) * packing::kWordBytes);
        // Low byte first: the word 0x12345678 is appended as 78 56 34 12.
        for (int b = 0; b < 4; ++b)
            image.push_back(uint8_t(word >> (8 * b)));
    }
    return DeviceStatus::Ok;
}

DeviceStatus BootLoader::finish(const SysexRequest& request, HandlerContext& context)
{
    if (!carriesKey(request, kFinishKey))
        return DeviceStatus::CorruptedSysex;
    if (stage != Stage::Erased)
        return DeviceStatus::WrongCommandSequence;
    // The stage returns to Idle before verification, so a failed finish needs a new start and
    // erase.
    stage = Stage::Idle;
    float version = 0.0f;
    const DeviceStatus status = verifyKeyboardImage(image, model.bootLoaderVersion, version);
    image.clear();
    if (status != DeviceStatus::Ok)
        return status; // the flash stays erased: the boot loader starts again at power-on
    flash.firmwareValid = true;
    flash.firmwareVersion = version;
    context.afterwards = HandlerContext::Afterwards::RestartIntoFirmware;
    return DeviceStatus::Ok;
}

DeviceStatus verifyKeyboardImage(const std::vector<uint8_t>& image, float bootLoaderVersion, float& version)
{
    using namespace firmware;
    if (image.size() < kMinKeyboardImageBytes || image.size() > kFlashBytes)
        return DeviceStatus::VerificationFailed;
    // Read little-endian, the same order in which block() stored the words.
    const uint32_t first =
        uint32_t(image[0]) | uint32_t(image[1]) << 8 | uint32_t(image[2]) << 16 | uint32_t(image[3]) << 24;
    if ((first & kFirstWordMask) != kFirstWordValue)
        return DeviceStatus::VerificationFailed;

    const uint8_t* m = image.data() + kVersionMarkerOffset;
    uint8_t major = 0, minor = 0;
    // There are two marker layouts at kVersionMarkerOffset. One reads minor, major, boot-loader
    // minor, boot-loader major, so '1' '2' '5' '1' under boot loader 1.5 gives 2.1. The other
    // reads 0, minor, '.', major, so 0 '1' '.' '2' gives 2.1.
    if (bootLoaderReadsNewMarker(bootLoaderVersion))
    {
        // The image names the boot loader it was built for: it must be this one.
        int blMajor = 0, blMinor = 0;
        versionDigits(bootLoaderVersion, blMajor, blMinor);
        if (m[3] != uint8_t('0' + blMajor) || m[2] != uint8_t('0' + blMinor))
            return DeviceStatus::VerificationFailed;
        major = m[1];
        minor = m[0];
    }
    else
    {
        if (m[0] != 0 || m[2] != '.')
            return DeviceStatus::VerificationFailed;
        major = m[3];
        minor = m[1];
    }
    if (!isDigit(major) || !isDigit(minor))
        return DeviceStatus::VerificationFailed;
    // Both bytes are ASCII digits here, so '2' and '1' become 2.1.
    version = float(major - '0') + float(minor - '0') / 10.0f;
    return DeviceStatus::Ok;
}

// Any name beginning "ZAN BL" counts, whatever follows.
bool isBootLoaderPort(const juce::String& portName)
{
    return portName.startsWith("ZAN BL");
}

} // namespace tova::sim
