#pragma once

// Port pairs whose names a test chooses, which record what the controller sends and deliver
// what the test injects: for detection cases the simulator does not model (boot loader port,
// Vexlink adapter, lists that disagree).

#include "RecordingHost.h"
#include "core/Packing.h"
#include "core/SysexCodec.h"
#include "device/MidiController.h"
#include "device/MidiPortBackend.h"

#include <map>

namespace tova::test
{

class ScriptedPorts : public MidiPortBackend
{
public:
    juce::StringArray inputs, outputs;
    std::vector<std::pair<int, std::vector<uint8_t>>> sent; // output index, bytes
    std::map<int, MidiMessageCallback> openInputs;
    int inputOpens = 0;

    juce::String backendName() const override { return "scripted"; }
    juce::StringArray inputNames() override { return inputs; }
    juce::StringArray outputNames() override { return outputs; }

    std::unique_ptr<MidiInputPort> openInput(int index, MidiMessageCallback callback) override
    {
        if (index < 0 || index >= inputs.size())
            return nullptr;
        ++inputOpens;
        openInputs[index] = std::move(callback);
        struct Port : MidiInputPort
        {
            ScriptedPorts* owner;
            int index;
            Port(ScriptedPorts* o, int i) : owner(o), index(i) {}
            ~Port() override { owner->openInputs.erase(index); }
        };
        return std::make_unique<Port>(this, index);
    }

    std::unique_ptr<MidiOutputPort> openOutput(int index) override
    {
        if (index < 0 || index >= outputs.size())
            return nullptr;
        struct Port : MidiOutputPort
        {
            ScriptedPorts* owner;
            int index;
            Port(ScriptedPorts* o, int i) : owner(o), index(i) {}
            void send(const juce::MidiMessage& m) override
            {
                owner->sent.emplace_back(
                    index, std::vector<uint8_t>(m.getRawData(), m.getRawData() + m.getRawDataSize()));
            }
        };
        return std::make_unique<Port>(this, index);
    }

    // Sends a message from the keyboard on input port index.
    void inject(int index, const std::vector<uint8_t>& bytes)
    {
        auto it = openInputs.find(index);
        if (it != openInputs.end())
            it->second(juce::MidiMessage(bytes.data(), int(bytes.size())));
    }
};

// An identity reply as a keyboard sends it.
inline std::vector<uint8_t> identityReply(uint8_t deviceByte, const char* bl, const char* fw, bool bootLoader,
                                          uint32_t serialLow = 0xAB)
{
    std::vector<uint8_t> m{0xF0, 0x00, 0x20, 0x63, 0x0F, deviceByte, uint8_t(0x40 | (bootLoader ? 0x20 : 0))};
    for (uint32_t w : {1u, 2u, serialLow})
    {
        uint8_t packed[5];
        packing::packWord(w, packed);
        m.insert(m.end(), packed, packed + 5);
    }
    m.insert(m.end(), bl, bl + 3);
    m.insert(m.end(), fw, fw + 3);
    m.push_back(0);
    m.push_back(0xF7);
    return m;
}

// A read reply carrying these words.
inline std::vector<uint8_t> readReply(uint8_t deviceByte, const std::vector<uint32_t>& words)
{
    std::vector<uint8_t> m{0xF0, 0x00, 0x20, 0x63, 0x0F, deviceByte, 0x47};
    std::vector<uint8_t> data;
    for (uint32_t w : words)
    {
        uint8_t packed[5];
        packing::packWord(w, packed);
        data.insert(data.end(), packed, packed + 5);
    }
    m.insert(m.end(), data.begin(), data.end());
    m.push_back(packing::checksum(data.data(), data.size()));
    m.push_back(0xF7);
    return m;
}

inline std::vector<uint8_t> writeAck(uint8_t deviceByte, uint8_t status)
{
    return {0xF0, 0x00, 0x20, 0x63, 0x0F, deviceByte, 0x4A, 0x00, status, 0xF7};
}

// The reset acknowledge of a firmware above 1.25 (sub-code, status).
inline std::vector<uint8_t> resetAck(uint8_t deviceByte, uint8_t subCode, uint8_t status)
{
    return {0xF0, 0x00, 0x20, 0x63, 0x0F, deviceByte, 0x4C, subCode, status, 0xF7};
}

// A controller on scripted ports: the test plays the keyboard's part reply by reply.
struct ScriptedLink
{
    explicit ScriptedLink(const juce::StringArray& names)
    {
        ports->inputs = ports->outputs = names;
        controller.readAllOnIdentify = false;
        controller.setPortBackend(ports);
    }
    ~ScriptedLink() { controller.setPortBackend(nullptr); }

    // A keyboard scan of port pair 0, answered by a keyboard in normal mode.
    void identify(uint8_t deviceByte = 2, const char* bl = "1.6", const char* fw = "2.1")
    {
        controller.connectNow();
        reply(identityReply(deviceByte, bl, fw, false));
    }

    // The keyboard sends bytes on input port; the message thread handles them.
    void reply(const std::vector<uint8_t>& bytes, int port = 0)
    {
        ports->inject(port, bytes);
        controller.dispatchIncoming();
    }

    // Answers the read in flight with words of the register's length.
    void answerRead(uint8_t deviceByte = 2, uint32_t value = 1)
    {
        const int words = controller.map().registerLength[controller.currentRegister];
        reply(readReply(deviceByte, std::vector<uint32_t>(size_t(words), value)));
    }

    std::shared_ptr<ScriptedPorts> ports = std::make_shared<ScriptedPorts>();
    MidiController controller;
    RecordingHost host{controller};
};

} // namespace tova::test
