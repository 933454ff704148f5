/*
 * Implements tovactl sysex encode and decode, which turn a request name into SysEx bytes and SysEx
 * bytes into a readable reply, without any keyboard. Encode builds a register map from the
 * identity options and a RequestContext with the chosen device byte, then calls a sysex request
 * builder: plain requests come from kPlainRequests, and read and write resolve their register
 * through registerFromArg. Decode parses hex bytes with a ParseContext that accepts any device
 * byte and takes the word count from the message length. replyFields then lists what the parser
 * read, and replyAsJson or replyAsText prints it.
 */
#include "cli/Commands.h"
#include "core/SysexCodec.h"

#include <cmath>

namespace tova::cli
{
namespace
{

using sysex::Reply;
using sysex::ReplyKind;
using sysex::Request;
using sysex::RequestContext;

// Requests that take no arguments on the command line.
struct PlainRequest
{
    const char* name;
    // Each builder receives the context; the lambdas add the fixed argument a request needs, such
    // as the reset scope or the Bluetooth device.
    Request (*build)(const RequestContext& ctx);
};
const PlainRequest kPlainRequests[] = {
    {"identify", [](const RequestContext&) { return sysex::buildIdentify(); }},
    {"reset", [](const RequestContext& ctx) { return sysex::buildReset(ctx, sysex::kResetEverything); }},
    {"restart-bootloader", sysex::buildRestartBootLoader},
    {"start-programming", sysex::buildStartProgramming},
    {"erase", sysex::buildEraseFlash},
    {"finish-programming", sysex::buildFinishProgramming},
    {"bt-status",
     [](const RequestContext& ctx) { return sysex::buildBtStatus(ctx, sysex::kBluetoothDevice); }},
    {"bt-params",
     [](const RequestContext& ctx) { return sysex::buildBtConnectionParams(ctx, sysex::kBluetoothDevice); }},
    {"bt-start", [](const RequestContext& ctx) { return sysex::buildBtStartUpdate(ctx, 1); }},
    {"bt-finish", sysex::buildBtFinishUpdate},
    {"motion-calibrate",
     [](const RequestContext& ctx) { return sysex::buildMotionSensor(ctx, sysex::kMotionCalibrate); }},
};

// A register by name or index. An index outside the map is passed on, so that the request
// builder refuses it the way the editor would.
bool registerFromArg(const RegisterMap& map, const juce::String& text, int& index, juce::String& error)
{
    // A register name is tried before digits, so a name always takes precedence over a number.
    index = registerIndexFromName(map, text);
    if (index >= 0)
        return true;
    // At most 9 digits, so getIntValue always fits in an int: 999999999 is below 2^31.
    if (text.isNotEmpty() && text.length() <= 9 && text.containsOnly("0123456789"))
    {
        index = text.getIntValue();
        return true;
    }
    error = "unknown register " + text.quoted() + " (tovactl map lists them)";
    return false;
}

// The text of an error code without the dialog's heading, on one line.
juce::String errorLine(int code, bool bluetooth = false)
{
    // Keeps only the text after the first colon and blank line, and joins its paragraphs and lines
    // with spaces.
    return sysex::errorText(code, bluetooth)
        .fromFirstOccurrenceOf(":\n\n", false, false)
        .replace("\n\n", " ")
        .replace("\n", " ");
}

juce::var versionValue(float version)
{
    // Rounds to one decimal, so a float stored as 2.0999999 is shown as 2.1.
    return std::round(double(version) * 10.0) / 10.0;
}

juce::String hexWord(uint32_t w)
{
    // Eight upper-case hex digits after 0x, e.g. 0x1A gives 0x0000001A.
    return "0x" + juce::String::toHexString(int(w)).toUpperCase().paddedLeft('0', 8);
}

// Everything the parser found, in the order a reader wants it.
std::vector<std::pair<juce::String, juce::var>> replyFields(const Reply& r)
{
    std::vector<std::pair<juce::String, juce::var>> f;
    f.emplace_back("kind", sysex::replyKindName(r.kind));
    f.emplace_back("code", r.code);
    // Bluetooth acknowledges use the Bluetooth wording of the error text.
    if (r.code != 0)
        f.emplace_back("error", errorLine(r.code, r.kind == ReplyKind::BtAck));
    // A dropped message stops after kind, code and error.
    if (r.kind == ReplyKind::Dropped)
        return f;
    f.emplace_back("deviceByte", int(r.deviceByte));
    f.emplace_back("command", int(r.command));
    f.emplace_back("bootLoaderFlag", r.bootLoaderFlag);

    // A corrupted acknowledge carries no status, and a failed identity, read or Bluetooth reply
    // no fields: show only what the parser actually read.
    const bool isAck = r.kind == ReplyKind::BootLoaderAck || r.kind == ReplyKind::WriteAck ||
                       r.kind == ReplyKind::BtAck || r.kind == ReplyKind::ResetAck;
    // For an acknowledge, only code 9 with a status other than 9 ends the list here, so a WriteAck
    // with code 9 and status 9 still shows its status. Other kinds stop at any nonzero code.
    if (isAck ? (r.code == 9 && r.status != 9) : r.code != 0)
        return f;
    switch (r.kind)
    {
    case ReplyKind::Identity:
        f.emplace_back("serial", r.serial);
        f.emplace_back("bootLoaderVersion", versionValue(r.bootLoaderVersion));
        f.emplace_back("firmwareVersion", versionValue(r.firmwareVersion));
        f.emplace_back("bootLoaderMode", r.bootLoaderMode);
        break;
    case ReplyKind::BootLoaderAck:
    case ReplyKind::WriteAck:
    case ReplyKind::BtAck:
        f.emplace_back("status", int(r.status));
        break;
    case ReplyKind::ResetAck:
        f.emplace_back("subCode", int(r.subCode));
        f.emplace_back("status", int(r.status));
        break;
    case ReplyKind::Read:
    {
        juce::Array<juce::var> words;
        for (int i = 0; i < r.wordCount; ++i)
            words.add(juce::int64(r.words[size_t(i)]));
        f.emplace_back("words", words);
        break;
    }
    case ReplyKind::BtStatus:
        f.emplace_back("btSerial", r.btSerial);
        f.emplace_back("btFirmwareVersion", r.btFirmwareVersion);
        f.emplace_back("btStackVersion", r.btStackVersion);
        break;
    case ReplyKind::BtConnectionParams:
        f.emplace_back("intervalMin", r.intervalMin);
        f.emplace_back("intervalMax", r.intervalMax);
        f.emplace_back("intervalCurrent", r.intervalCurrent);
        f.emplace_back("statusFlags", int(r.statusFlags));
        break;
    case ReplyKind::EmcTestError:
    case ReplyKind::ConnectionIntervalError:
        f.emplace_back("errorNumber", r.errorNumber);
        break;
    case ReplyKind::Dropped:
    case ReplyKind::Unknown:
        break;
    }
    return f;
}

juce::String replyAsJson(const Reply& r)
{
    // The var takes ownership of the object.
    auto* object = new juce::DynamicObject();
    for (const auto& [name, value] : replyFields(r))
        object->setProperty(name, value);
    return juce::JSON::toString(juce::var(object), true);
}

juce::String replyAsText(const Reply& r)
{
    juce::String text;
    for (const auto& [name, value] : replyFields(r))
    {
        text << name << ": ";
        if (name == "command")
            text << "0x" << juce::String::toHexString(int(value)).toUpperCase().paddedLeft('0', 2);
        else if (name == "words")
        {
            juce::StringArray words;
            for (const auto& w : *value.getArray())
                words.add(hexWord(uint32_t(juce::int64(w))) + " (" + w.toString() + ")");
            text << words.joinIntoString(", ");
        }
        else if (value.isBool())
            text << (bool(value) ? "yes" : "no");
        else if (value.isDouble())
            text << juce::String(double(value), 1);
        else
            text << value.toString();
        text << "\n";
    }
    if (r.kind == ReplyKind::Dropped)
        text << "(not a reply the editor handles: wrong header, device byte or length; ignored)\n";
    // Drops the newline that follows the last field.
    return text.trimEnd();
}

// Without --words, a read reply's word count follows from its length: 9 bytes plus 5 per word.
int wordsFromLength(const std::vector<uint8_t>& bytes)
{
    const bool isRead =
        bytes.size() > size_t(sysex::kCommandOffset) &&
        (bytes[size_t(sysex::kCommandOffset)] & sysex::kCommandMask) == uint8_t(sysex::Command::ReadRegister);
    // A read reply has at least 14 bytes, which is one word. A non-read command, a shorter message
    // or a length with a remainder gives 1. For example, 24 bytes gives (24 - 9) / 5 = 3 words,
    // clamped to kMaxRegisterWords.
    if (!isRead || bytes.size() < 14 || (bytes.size() - 9) % 5 != 0)
        return 1;
    return juce::jlimit(1, kMaxRegisterWords, int(bytes.size() - 9) / 5);
}

} // namespace

int runSysexEncode(const Command& self, const juce::StringArray& args)
{
    const ParsedCommandLine parsed =
        CommandLine(withIdentityOptions({{"--device-byte", OptionKind::Text}})).parse(args);
    if (!parsed.ok())
        return usageError(self, parsed.error());
    DeviceIdentity identity;
    juce::String error;
    if (!identityFromArgs(parsed, identity, error))
        return usageError(self, error);
    uint32_t deviceByte = 0;
    // The device byte is 0 when --device-byte is absent.
    if (parsed.has("--device-byte") && !parseUnsigned(parsed.text("--device-byte"), 0x7F, deviceByte))
        return usageError(self, "--device-byte must be 0-127 (decimal or 0x-hex)");

    const juce::StringArray& pos = parsed.positionals();
    if (pos.isEmpty())
        return usageError(self, "which request? (tovactl sysex encode --help lists them)");
    const juce::String name = pos[0];

    // Register names and limits come from the map for the identity the options describe.
    const RegisterMap map = buildRegisterMap(identity);
    const RequestContext ctx{map, uint8_t(deviceByte)};
    Request request;
    bool known = false;
    for (const auto& plain : kPlainRequests)
    {
        if (name != plain.name)
            continue;
        // A plain request with extra operands is a usage error rather than being ignored.
        if (pos.size() > 1)
            return usageError(self, name + " takes no arguments");
        request = plain.build(ctx);
        known = true;
    }
    // read and write count as known even when their arguments are wrong, so the user gets an error
    // about the arguments, not an unknown request.
    if (name == "read" || name == "write")
    {
        known = true;
        if (pos.size() < 2)
            return usageError(self, name + " needs a register");
        int index = -1;
        if (!registerFromArg(map, pos[1], index, error))
            return usageError(self, error);
        if (name == "read")
        {
            if (pos.size() > 2)
                return usageError(self, "read takes one register");
            request = sysex::buildReadRegister(ctx, index);
        }
        else
        {
            std::vector<uint32_t> words;
            for (int i = 2; i < pos.size(); ++i)
            {
                uint32_t w = 0;
                // Each word may be decimal or hex, up to 0xFFFFFFFF.
                if (!parseUnsigned(pos[i], 0xFFFFFFFFu, w))
                    return usageError(self, "not a 32-bit word: " + pos[i]);
                words.push_back(w);
            }
            // No words at all is the editor's "missing value" refusal, not a usage error.
            request = sysex::buildWriteRegister(ctx, index, words.empty() ? nullptr : words.data(),
                                                int(words.size()));
        }
    }
    if (!known)
        return usageError(self, "unknown request " + name.quoted());

    // Refusals from the builder, such as an index outside the map or no words, print the builder's
    // message and the error text and exit with the usage code.
    if (!request.ok())
    {
        if (request.message.isNotEmpty())
            printErr(request.message);
        printErr(sysex::errorText(request.code));
        return kExitUsage;
    }
    printOut(hexBytes(request.bytes));
    return kExitOk;
}

int runSysexDecode(const Command& self, const juce::StringArray& args)
{
    const ParsedCommandLine parsed =
        CommandLine({{"--words", OptionKind::Text}, {"--json"}, {"--fw", OptionKind::Text}}).parse(args);
    if (!parsed.ok())
        return usageError(self, parsed.error());
    std::vector<uint8_t> bytes;
    juce::String error;
    if (!parseHexBytes(parsed.positionals(), bytes, error))
        return usageError(self, error);
    if (bytes.empty())
        return usageError(self, "no bytes to decode");

    sysex::ParseContext ctx;
    // Any device byte is accepted, since the bytes may come from any keyboard.
    ctx.expectedDeviceByte = sysex::kAnyDevice;
    ctx.expectedWords = wordsFromLength(bytes);
    if (parsed.has("--words"))
    {
        uint32_t words = 0;
        // --words replaces the count derived from the length; 0 and values above kMaxRegisterWords
        // are rejected.
        if (!parseUnsigned(parsed.text("--words"), uint32_t(kMaxRegisterWords), words) || words == 0)
            return usageError(self, "--words must be 1-32");
        ctx.expectedWords = int(words);
    }
    // --fw passes a firmware version to the parser in place of the context's default.
    if (parsed.has("--fw") && !parseVersion(parsed.text("--fw"), ctx.firmwareVersion))
        return usageError(self, "--fw must be a version such as 2.1");

    const Reply reply = sysex::parseReply(bytes.data(), bytes.size(), ctx);
    // The exit code is OK even for a dropped or unknown reply; the printed kind shows which it
    // was.
    printOut(parsed.has("--json") ? replyAsJson(reply) : replyAsText(reply));
    return kExitOk;
}

} // namespace tova::cli
