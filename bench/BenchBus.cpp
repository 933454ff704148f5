// What the virtual MIDI bus costs the thread that sends: a round trip to a device that answers
// at once, and how long each send takes while another device has stopped reading (the editor
// never waits for a device; the one that falls behind is unplugged). Prints medians and maxima.

#include "device/BusSocket.h"
#include "device/MidiBusDevice.h"
#include "device/MidiBusFrames.h"
#include "device/MidiBusHost.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

// Microseconds as a double, so sub-microsecond differences from the steady clock are kept.
double microsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

template <typename Condition> bool waitFor(Condition condition)
{
    // Polls every millisecond and gives up after 10 s, returning false; returns true as soon as
    // the condition holds.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!condition())
    {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    // Sorts a copy and takes the index fraction × size, truncated and clamped to the last element:
    // for 2000 values, 0.5 picks index 1000 and 0.99 picks 1980. Expects at least one value.
    return values[std::min(values.size() - 1, size_t(fraction * double(values.size())))];
}
} // namespace

int main()
{
    using namespace tova;
    juce::ScopedJuceInitialiser_GUI juce;
    const auto path =
        juce::File::getSpecialLocation(juce::File::tempDirectory)
            .getChildFile("tova-bench-" + juce::String(juce::Time::currentTimeMillis()) + ".sock")
            .getFullPathName();
    MidiBusHost host(path);
    if (!host.start())
    {
        std::printf("cannot listen at %s\n", path.toRawUTF8());
        return 1;
    }

    MidiBusDevice echo("Echo");
    // The echo device sends back every message it receives, so each note sent to it returns to the
    // host's input.
    echo.onMessage = [&](const juce::MidiMessage& m) { echo.send(m); };
    // A raw socket that only sends its Hello frame and then never reads, so the host's writes to
    // it pile up.
    const int stalled = bus::connectTo(path);
    const std::string stalledName = "Stalled";
    // The Hello payload is the device name, which is what inputNames later reports.
    const auto hello = bus::encodeFrame(
        bus::FrameType::Hello, reinterpret_cast<const uint8_t*>(stalledName.data()), stalledName.size());
    if (!echo.connect(path) || stalled < 0 || !bus::writeAll(stalled, hello.data(), hello.size(), 1000) ||
        !waitFor(
            [&] {
                // Comparing the exact array also fixes the order the index-based openInput(0),
                // openOutput(0) and openOutput(1) below rely on: Echo first, Stalled second.
                return host.inputNames() == juce::StringArray{"Echo", "Stalled"};
            }))
    {
        std::printf("the devices did not plug in\n");
        return 1;
    }
    host.outputNames();

    std::mutex lock;
    std::condition_variable answered;
    int answers = 0;
    // The counter is shared between this callback and the main thread, hence the mutex around
    // every access.
    auto input = host.openInput(0,
                                [&](const juce::MidiMessage&)
                                {
                                    std::lock_guard<std::mutex> guard(lock);
                                    ++answers;
                                    answered.notify_all();
                                });
    auto toEcho = host.openOutput(0);
    auto toStalled = host.openOutput(1);

    constexpr int roundTrips = 2000;
    std::vector<double> trips;
    for (int i = 0; i < roundTrips; ++i)
    {
        const auto start = Clock::now();
        toEcho->send(juce::MidiMessage::noteOn(1, i % 128, uint8_t(64)));
        std::unique_lock<std::mutex> guard(lock);
        // After the note numbered i, i + 1 answers are expected: the first note waits for answers
        // to reach 1. Without an answer within 5 s the bench ends with exit code 1.
        if (!answered.wait_for(guard, std::chrono::seconds(5), [&] { return answers > i; }))
        {
            std::printf("the echo stopped answering\n");
            return 1;
        }
        trips.push_back(microsSince(start));
    }
    std::printf("round trip host -> device -> host, %d notes: median %.1f us, 99th %.1f us\n", roundTrips,
                percentile(trips, 0.5), percentile(trips, 0.99));

    // A system exclusive message of the largest payload a frame carries, framed by 0xF0 and 0xF7,
    // so the stalled device's buffer fills in as few sends as possible.
    std::vector<uint8_t> exclusive(bus::kMaxPayload, 0x11);
    exclusive.front() = 0xF0;
    exclusive.back() = 0xF7;
    const juce::MidiMessage big(exclusive.data(), int(exclusive.size()));
    std::vector<double> sends;
    const auto start = Clock::now();
    // Stops once the host has unplugged Stalled, or after 1000 sends if it never does.
    while (host.inputNames().contains("Stalled") && sends.size() < 1000)
    {
        const auto sendStart = Clock::now();
        toStalled->send(big);
        sends.push_back(microsSince(sendStart));
    }
    // Converted from microseconds to milliseconds for the printout.
    const double untilUnplugged = microsSince(start) / 1000.0;
    // The longest send usually holds the moment the sending thread was preempted so that the
    // bus thread could run: on a busy machine that is scheduling, not waiting for the device.
    std::printf("sends of %zu-byte messages to a device that does not read: %zu until it was unplugged after "
                "%.1f ms, median %.1f us, 99th %.1f us, longest %.1f us\n",
                exclusive.size(), sends.size(), untilUnplugged, percentile(sends, 0.5),
                percentile(sends, 0.99), *std::max_element(sends.begin(), sends.end()));
    bus::closeFd(stalled);
    // Exit code 1 when the stalled device was still plugged in after the send loop ended.
    return host.inputNames().contains("Stalled") ? 1 : 0;
}
