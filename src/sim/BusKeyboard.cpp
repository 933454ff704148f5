#include "sim/BusKeyboard.h"

#include <iostream>

namespace tova::sim
{

BusKeyboard::BusKeyboard(SimConfig config, Options options)
    : sim(std::move(config)), opts(options), device(sim.config().portName),
      delivery(std::make_unique<TimedDelivery>())
{
    sim.onUnplug = [this]
    {
        ++generation;
        unplugged = true;
    };
    device.onMessage = [this](const juce::MidiMessage& m) { handleRequest(m); };
    device.onDisconnected = [this] { finished.signal(); };
}

BusKeyboard::~BusKeyboard()
{
    // Nothing may be scheduled or reconnect once the keyboard is being taken down.
    {
        std::lock_guard<std::mutex> guard(lifecycle);
        stopping = true;
    }
    delivery.reset();
    device.disconnect();
}

bool BusKeyboard::connect(const juce::String& socketPath)
{
    path = socketPath;
    return device.connect(socketPath);
}

void BusKeyboard::disconnect()
{
    delivery->cancelAll();
    device.disconnect();
}

void BusKeyboard::handleRequest(const juce::MidiMessage& message)
{
    const auto received = TimedDelivery::Clock::now();
    const auto* raw = message.getRawData();
    const Message bytes(raw, raw + message.getRawDataSize());
    log("<-", bytes);

    Messages replies;
    bool heldLate = false;
    {
        std::lock_guard<std::mutex> guard(simLock);
        const int lateBefore = sim.lateCount();
        replies = sim.receive(bytes);
        heldLate = sim.lateCount() > lateBefore;
    }
    const int gen = generation;

    if (unplugged.exchange(false))
    {
        device.disconnect(); // from the reader thread itself: allowed, it is joined later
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
    if (sim.config().latencyMs <= 0)
        sendAll(replies, gen);
    else if (!replies.empty())
        later(received + std::chrono::milliseconds(sim.config().latencyMs),
              [this, replies, gen] { sendAll(replies, gen); });
}

void BusKeyboard::sendAll(const Messages& messages, int forGeneration)
{
    for (const auto& m : messages)
    {
        if (generation != forGeneration) // unplugged since: these replies are lost
            return;
        log("->", m);
        device.send(juce::MidiMessage(m.data(), int(m.size())));
    }
}

void BusKeyboard::later(TimedDelivery::Clock::time_point due, std::function<void()> job)
{
    std::lock_guard<std::mutex> guard(lifecycle);
    if (!stopping)
        delivery->schedule(due, std::move(job));
}

void BusKeyboard::replug()
{
    std::lock_guard<std::mutex> guard(lifecycle);
    if (stopping)
        return;
    {
        std::lock_guard<std::mutex> guard(simLock);
        sim.replug();
    }
    if (!device.connect(path))
    {
        failed = true;
        finished.signal();
    }
}

void BusKeyboard::log(const char* direction, const Message& bytes)
{
    if (opts.verbose)
        std::cerr << direction << ' ' << hexBytes(bytes) << std::endl;
}

} // namespace tova::sim
