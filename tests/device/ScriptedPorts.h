#pragma once

// Port pairs whose names a test chooses, which record what the controller sends and deliver
// what the test injects: for detection cases the simulator does not model (boot loader port,
// Vexlink adapter, lists that disagree).

#include "MidiPortBackend.h"
#include "Packing.h"
#include "SysexCodec.h"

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

} // namespace tova::test
