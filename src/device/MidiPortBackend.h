#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tova
{

// Called with every complete incoming message, on whatever thread the port delivers it.
using MidiMessageCallback = std::function<void(const juce::MidiMessage&)>;

class MidiInputPort
{
public:
    virtual ~MidiInputPort() = default; // closing stops the callback before returning
};

class MidiOutputPort
{
public:
    virtual ~MidiOutputPort() = default;
    virtual void send(const juce::MidiMessage& message) = 0; // sends at once
};

// One source of MIDI port pairs: the operating system's ports, in-process simulated keyboards,
// or the virtual MIDI bus. Names are listed in a stable order; index i of the input list and
// index i of the output list of one keyboard need not agree (the controller pairs them).
class MidiPortBackend
{
public:
    virtual ~MidiPortBackend() = default;
    virtual juce::String backendName() const = 0; // "os", "simulator", "bus"
    virtual juce::StringArray inputNames() = 0;
    virtual juce::StringArray outputNames() = 0;
    virtual std::unique_ptr<MidiInputPort> openInput(int index, MidiMessageCallback callback) = 0;
    virtual std::unique_ptr<MidiOutputPort> openOutput(int index) = 0;
};

// Lists of several backends concatenated in the order they were added (add them all before the
// lists are first read). An index counts in the list last returned by inputNames() /
// outputNames(), so a port that appears between listing and opening does not shift it.
class CompositePortBackend : public MidiPortBackend
{
public:
    void add(std::shared_ptr<MidiPortBackend> backend) { backends.push_back(std::move(backend)); }
    const std::vector<std::shared_ptr<MidiPortBackend>>& parts() const { return backends; }

    juce::String backendName() const override { return "all"; }
    juce::StringArray inputNames() override;
    juce::StringArray outputNames() override;
    std::unique_ptr<MidiInputPort> openInput(int index, MidiMessageCallback callback) override;
    std::unique_ptr<MidiOutputPort> openOutput(int index) override;

private:
    std::vector<std::shared_ptr<MidiPortBackend>> backends;
    std::mutex countsLock;
    std::vector<int> inputCounts, outputCounts; // each part's share of the last lists
};

// The operating system's ports through JUCE's MidiInput / MidiOutput.
std::shared_ptr<MidiPortBackend> makeSystemPortBackend();

} // namespace tova
