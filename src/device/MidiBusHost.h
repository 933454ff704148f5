#pragma once

#include "device/MidiPortBackend.h"

#include <memory>
#include <mutex>
#include <vector>

namespace tova
{

// The editor's side of the virtual MIDI bus: listens on a UNIX-domain socket, and lists every
// connected device that has announced its name as one input and one output port of that name,
// in the order the announcements arrived. Closing a connection unplugs its device.
//
// Threads: one I/O thread accepts, reads and closes connections and calls the input callbacks.
// The lists and ports may be used from any thread (the controller uses the message thread).
class MidiBusHost : public MidiPortBackend
{
public:
    explicit MidiBusHost(juce::String socketPath);
    ~MidiBusHost() override; // stops the I/O thread, closes every connection, removes the socket

    // Listens at the path, replacing a socket file nobody listens on any more. False when the
    // path is taken by a running host or by a file that is not a socket, or is not usable.
    bool start();
    void stop();
    bool isRunning() const;
    const juce::String& socketPath() const { return path; }

    juce::String backendName() const override { return "bus"; }
    juce::StringArray inputNames() override;
    juce::StringArray outputNames() override;
    // index counts in the list last returned by inputNames() / outputNames(). Null when that
    // device has gone since.
    std::unique_ptr<MidiInputPort> openInput(int index, MidiMessageCallback callback) override;
    std::unique_ptr<MidiOutputPort> openOutput(int index) override;

    struct Connection; // one device: shared by the I/O thread and the ports opened on it

private:
    class Worker;

    juce::String path;
    std::unique_ptr<Worker> worker;

    mutable std::mutex lock;
    std::vector<std::shared_ptr<Connection>> announced; // in the order their H frames arrived
    std::vector<std::weak_ptr<Connection>> listedInputs, listedOutputs;

    void announce(const std::shared_ptr<Connection>& connection);
    void unplug(const std::shared_ptr<Connection>& connection);
    juce::StringArray list(std::vector<std::weak_ptr<Connection>>& listed);
    std::shared_ptr<Connection> listed(std::vector<std::weak_ptr<Connection>>& listed, int index);
};

} // namespace tova
