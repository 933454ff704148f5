#pragma once

#include "sim/KeyboardSimulator.h"

#include "device/MidiPortBackend.h"

namespace tova::sim
{

// In-process simulated keyboards as a port backend ("simulator"): each plugged-in keyboard is one
// input and one output port named config.portName, in the order added.
class SimulatorPortBackend : public tova::MidiPortBackend
{
public:
    enum class Delivery
    {
        Immediate, // replies reach the input callback inside send() (tests, latency 0)
        Manual,    // replies wait for deliverPending() (tests that interleave ticks and replies)
        Timed,     // a background thread delivers each reply latencyMs after its request
    };

    explicit SimulatorPortBackend(Delivery delivery = Delivery::Immediate);
    ~SimulatorPortBackend() override;

    KeyboardSimulator& addKeyboard(SimConfig config);
    KeyboardSimulator& keyboard(int i);
    int keyboardCount() const;

    // The keyboard's ports disappear from both lists and open ports go silent for good (a
    // replugged keyboard is opened anew); replies not yet delivered are lost.
    void unplug(int i);
    void replug(int i);

    int deliverPending();     // Manual mode: delivers everything waiting, returns how many
    int pendingCount() const; // Manual mode: replies waiting
    // Hands the keyboard's late replies (Faults::lateReplies) over as its delivery mode does.
    int releaseLate(int i);
    // Messages the keyboard sends of its own accord, delivered as its replies are.
    void sendFromKeyboard(int i, const std::vector<std::vector<uint8_t>>& messages);
    // Live playing: keyboard i plays or lets go of a control (codes as KeyboardSimulator::play)
    // and sends what its assignment says, delivered as its replies are.
    void play(int i, int controlCode, int value);
    void release(int i, int controlCode);

    juce::String backendName() const override { return "simulator"; }
    juce::StringArray inputNames() override;
    juce::StringArray outputNames() override;
    std::unique_ptr<MidiInputPort> openInput(int index, MidiMessageCallback callback) override;
    std::unique_ptr<MidiOutputPort> openOutput(int index) override;

    struct State; // shared with the open ports, which may outlive the backend

private:
    std::shared_ptr<State> state;
};

} // namespace tova::sim
