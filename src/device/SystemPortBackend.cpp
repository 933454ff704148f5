#include "device/MidiPortBackend.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <mutex>

namespace tova
{

namespace
{

class SystemInputPort : public MidiInputPort, private juce::MidiInputCallback
{
public:
    explicit SystemInputPort(MidiMessageCallback callback) : callback(std::move(callback)) {}

    ~SystemInputPort() override
    {
        // Deleting the framework's port waits for a callback in progress and stops further ones.
        if (input != nullptr)
            input->stop();
        input.reset();
    }

    bool open(const juce::String& identifier)
    {
        input = juce::MidiInput::openDevice(identifier, this);
        if (input == nullptr)
            return false;
        input->start();
        return true;
    }

private:
    MidiMessageCallback callback;
    std::unique_ptr<juce::MidiInput> input;

    void handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message) override
    {
        callback(message);
    }
};

class SystemOutputPort : public MidiOutputPort
{
public:
    explicit SystemOutputPort(std::unique_ptr<juce::MidiOutput> output) : output(std::move(output)) {}

    void send(const juce::MidiMessage& message) override { output->sendMessageNow(message); }

private:
    std::unique_ptr<juce::MidiOutput> output;
};

// Without the ALSA sequencer (a machine with no sound hardware) there are no ports to list, and
// asking ALSA anyway prints an error on every one-second scan.
bool hasMidiSystem()
{
#if JUCE_LINUX
    return juce::File("/dev/snd/seq").exists();
#else
    return true;
#endif
}

// The framework's ports. Ports are opened by the identifier of the entry the caller saw, so a
// device plugged in between listing and opening cannot make an index point at another port.
class SystemPortBackend : public MidiPortBackend
{
public:
    juce::String backendName() const override { return "os"; }

    juce::StringArray inputNames() override
    {
        if (!hasMidiSystem())
            return remember({}, inputIdentifiers);
        return remember(juce::MidiInput::getAvailableDevices(), inputIdentifiers);
    }

    juce::StringArray outputNames() override
    {
        if (!hasMidiSystem())
            return remember({}, outputIdentifiers);
        return remember(juce::MidiOutput::getAvailableDevices(), outputIdentifiers);
    }

    std::unique_ptr<MidiInputPort> openInput(int index, MidiMessageCallback callback) override
    {
        const auto identifier = listed(inputIdentifiers, index);
        if (identifier.isEmpty() || !callback)
            return nullptr;
        auto port = std::make_unique<SystemInputPort>(std::move(callback));
        if (!port->open(identifier))
            return nullptr;
        return port;
    }

    std::unique_ptr<MidiOutputPort> openOutput(int index) override
    {
        const auto identifier = listed(outputIdentifiers, index);
        if (identifier.isEmpty())
            return nullptr;
        auto output = juce::MidiOutput::openDevice(identifier);
        if (output == nullptr)
            return nullptr;
        return std::make_unique<SystemOutputPort>(std::move(output));
    }

private:
    std::mutex lock;
    juce::StringArray inputIdentifiers, outputIdentifiers;

    juce::StringArray remember(const juce::Array<juce::MidiDeviceInfo>& devices,
                               juce::StringArray& identifiers)
    {
        juce::StringArray names, ids;
        for (const auto& device : devices)
        {
            names.add(device.name);
            ids.add(device.identifier);
        }
        std::lock_guard<std::mutex> guard(lock);
        identifiers = ids;
        return names;
    }

    juce::String listed(const juce::StringArray& identifiers, int index)
    {
        std::lock_guard<std::mutex> guard(lock);
        return identifiers[index]; // empty when out of range
    }
};

} // namespace

std::shared_ptr<MidiPortBackend> makeSystemPortBackend()
{
    return std::make_shared<SystemPortBackend>();
}

} // namespace tova
