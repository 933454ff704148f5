/*
 * Puts a KeyboardSimulator on a MIDI bus as two devices, one named for the firmware and one for
 * the boot loader, of which only the active one is connected at a time. Each request runs the
 * simulator under simLock, and its replies are sent at once or scheduled through TimedDelivery
 * after the configured latency. Late replies, the replug after an unplug and the re-enumeration
 * after a restart are scheduled the same way. A generation counter, raised on each unplug or
 * re-enumeration, makes messages meant for an older connection be dropped. The stopping flag,
 * guarded by lifecycle, keeps scheduling and reconnecting from starting once destruction begins.
 */
#include "sim/BusKeyboard.h"

#include <iostream>

namespace tova::sim
{

namespace
{
// Returns the simulator's current port name when the configured port is a boot-loader port,
// otherwise "ZAN BL"; the constructor uses it to name the device the configuration does not name.
juce::String otherName(const KeyboardSimulator& sim)
{
    return isBootLoaderPort(sim.config().portName) ? sim.portName() : juce::String("ZAN BL");
}
} // namespace

BusKeyboard::BusKeyboard(SimConfig config, Options options)
    : sim(std::move(config)), opts(options),
      device(isBootLoaderPort(sim.config().portName) ? otherName(sim) : sim.config().portName),
      bootLoaderDevice(isBootLoaderPort(sim.config().portName) ? sim.config().portName : otherName(sim)),
      delivery(std::make_unique<TimedDelivery>())
{
    // The unplug callback only records the event; handleRequest acts on it after simLock is
    // released.
    sim.onUnplug = [this]
    {
        ++generation;
        unplugged = true;
    };
    // Both devices feed the same handler, and a disconnect of either signals finished.
    for (auto* d : {&device, &bootLoaderDevice})
    {
        d->onMessage = [this](const juce::MidiMessage& m) { handleRequest(m); };
        d->onDisconnected = [this] { finished.signal(); };
    }
    active = &deviceFor(sim.portName());
}

// Any name other than the boot-loader device's maps to the firmware device.
MidiBusDevice& BusKeyboard::deviceFor(const juce::String& portName)
{
    return portName == bootLoaderDevice.portName() ? bootLoaderDevice : device;
}

BusKeyboard::~BusKeyboard()
{
    // Nothing may be scheduled or reconnect once the keyboard is being taken down.
    {
        std::lock_guard<std::mutex> guard(lifecycle);
        stopping = true;
    }
    // stopping is already set, so later() and replug() can no longer add work while the scheduler
    // is destroyed and the devices close.
    delivery.reset();
    device.disconnect();
    bootLoaderDevice.disconnect();
}

bool BusKeyboard::connect(const juce::String& socketPath)
{
    path = socketPath;
    // Only the active device connects; the path is kept for every later reconnect.
    return active.load()->connect(socketPath);
}

void BusKeyboard::disconnect()
{
    delivery->cancelAll();
    device.disconnect();
    bootLoaderDevice.disconnect();
}

void BusKeyboard::play(int controlCode, int value)
{
    Messages messages;
    {
        std::lock_guard<std::mutex> guard(simLock);
        messages = sim.play(controlCode, value);
    }
    // The generation is read after simLock is released and passed along, so an unplug before
    // sending drops these messages.
    sendAll(messages, generation);
}

void BusKeyboard::release(int controlCode)
{
    Messages messages;
    {
        std::lock_guard<std::mutex> guard(simLock);
        messages = sim.release(controlCode);
    }
    sendAll(messages, generation);
}

void BusKeyboard::change(const std::function<void(KeyboardSimulator&)>& edit)
{
    std::lock_guard<std::mutex> guard(simLock);
    edit(sim);
}

// The old connection closes (from its own reader thread, which is allowed) and the keyboard
// plugs in again under the name of what it runs now, as a keyboard on USB re-enumerates.
// No lock is held across the disconnect: it may join a reader that is waiting for one.
void BusKeyboard::reenumerate()
{
    {
        std::lock_guard<std::mutex> guard(lifecycle);
        if (stopping)
            return;
    }
    ++generation; // anything still scheduled for the old connection is lost
    juce::String name;
    {
        std::lock_guard<std::mutex> simGuard(simLock);
        name = sim.portName();
    }
    // Closes the old device with no lock held; the next connection is chosen from the port name
    // read above.
    active.load()->disconnect();
    MidiBusDevice& next = deviceFor(name);
    active = &next;
    if (!next.connect(path))
    {
        // A failed reconnect ends the session instead of leaving the keyboard silently unplugged.
        failed = true;
        finished.signal();
    }
}

void BusKeyboard::handleRequest(const juce::MidiMessage& message)
{
    const auto received = TimedDelivery::Clock::now();
    const auto* raw = message.getRawData();
    const Message bytes(raw, raw + message.getRawDataSize());
    log("<-", bytes);

    Messages replies;
    bool heldLate = false;
    bool restarted = false;
    {
        std::lock_guard<std::mutex> guard(simLock);
        // Comparing lateCount before and after tells whether this request held some replies back
        // for later.
        const int lateBefore = sim.lateCount();
        replies = sim.receive(bytes);
        heldLate = sim.lateCount() > lateBefore;
        restarted = sim.takeRestart();
    }
    // Read once and carried into every job scheduled below; if it changes before a job runs,
    // sendAll drops that job's messages.
    const int gen = generation;

    // exchange clears the flag, so one unplug is handled once. No replies are sent, and a negative
    // replugMs means the keyboard stays unplugged and the session ends.
    if (unplugged.exchange(false))
    {
        active.load()->disconnect(); // from the reader thread itself: allowed, it is joined later
        if (opts.replugMs >= 0)
            later(received + std::chrono::milliseconds(opts.replugMs), [this] { replug(); });
        else
            finished.signal();
        return;
    }
    if (heldLate)
        later(received + std::chrono::milliseconds(opts.lateMs),
              [this, gen]
              {
                  Messages late;
                  {
                      std::lock_guard<std::mutex> guard(simLock);
                      late = sim.releaseLate();
                  }
                  sendAll(late, gen);
              });
    // With no latency, the replies go out on the reader thread before any re-enumeration, and
    // asked is signalled only afterwards.
    if (sim.config().latencyMs <= 0)
    {
        sendAll(replies, gen);
        if (restarted)
            reenumerate();
        asked.signal();
    }
    else if (!replies.empty() || restarted)
        later(received + std::chrono::milliseconds(sim.config().latencyMs),
              [this, replies, gen, restarted]
              {
                  sendAll(replies, gen);
                  if (restarted)
                      reenumerate();
                  asked.signal();
              });
    else
        asked.signal();
}

void BusKeyboard::sendAll(const Messages& messages, int forGeneration)
{
    for (const auto& m : messages)
    {
        // Checked before each message, so an unplug in the middle of a batch cuts off the rest.
        if (generation != forGeneration) // unplugged since: these replies are lost
            return;
        log("->", m);
        active.load()->send(juce::MidiMessage(m.data(), int(m.size())));
    }
}

void BusKeyboard::later(TimedDelivery::Clock::time_point due, std::function<void()> job)
{
    // Scheduling happens under lifecycle, so no job can be added after the destructor sets
    // stopping.
    std::lock_guard<std::mutex> guard(lifecycle);
    if (!stopping)
        delivery->schedule(due, std::move(job));
}

void BusKeyboard::replug()
{
    // lifecycle is held throughout, so teardown waits for a replug in progress; simLock is taken
    // inside it, never the other way round.
    std::lock_guard<std::mutex> guard(lifecycle);
    if (stopping)
        return;
    {
        std::lock_guard<std::mutex> guard(simLock);
        sim.replug();
        active = &deviceFor(sim.portName()); // an interrupted programming leaves the boot loader
    }
    if (!active.load()->connect(path))
    {
        failed = true;
        finished.signal();
    }
}

void BusKeyboard::log(const char* direction, const Message& bytes)
{
    // Traffic is written to stderr, and only in verbose mode.
    if (opts.verbose)
        std::cerr << direction << ' ' << hexBytes(bytes) << std::endl;
}

} // namespace tova::sim
