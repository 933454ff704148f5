// How close a full read of a 37-key keyboard comes to the keyboard's own speed: one request in
// flight at a time, so the floor is round trips x reply latency. Prints, for each latency, the
// median of several reads: elapsed time, round trips, that floor, and their ratio.

#include "device/HeadlessHost.h"
#include "device/MidiController.h"
#include "sim/SimulatorPortBackend.h"

#include <algorithm>
#include <cstdio>

namespace
{
struct Run
{
    double elapsedMs = 0;
    int roundTrips = 0;
    bool complete = false;
};

Run fullRead(int latencyMs)
{
    using namespace tova;
    auto sims = std::make_shared<sim::SimulatorPortBackend>(sim::SimulatorPortBackend::Delivery::Timed);
    sim::SimConfig config;
    config.portName = "Tova37";
    config.latencyMs = latencyMs;
    sims->addKeyboard(config);

    MidiController controller;
    HeadlessHost host{controller};
    controller.readAllOnIdentify = false;
    controller.setPortBackend(sims);

    auto pumpUntil = [&](auto done)
    {
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + 10000.0;
        while (!done() && juce::Time::getMillisecondCounterHiRes() < deadline)
            if (controller.waitForIncoming(100))
                controller.dispatchIncoming();
        return done();
    };

    controller.connectNow();
    if (!pumpUntil([&] { return controller.isKeyboardConnected(); }))
        return {};

    const int before = controller.requestCount();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    controller.readAllRegisters();
    Run run;
    run.complete = pumpUntil([&] { return !host.finishes.empty(); }) && host.finishes[0].code == 0;
    run.elapsedMs = juce::Time::getMillisecondCounterHiRes() - start;
    run.roundTrips = controller.requestCount() - before;
    controller.setPortBackend(nullptr);
    return run;
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    constexpr int repeats = 7;
    std::printf("full read of a 37-key keyboard (bl 1.6, fw 2.1), median of %d\n", repeats);
    std::printf("%10s %12s %12s %14s %8s\n", "latency", "elapsed", "round trips", "lower bound", "ratio");
    for (int latency : {0, 1})
    {
        std::vector<Run> runs;
        for (int i = 0; i < repeats; ++i)
            runs.push_back(fullRead(latency));
        if (!std::all_of(runs.begin(), runs.end(), [](const Run& r) { return r.complete; }))
        {
            std::printf("%8d ms   the full read did not complete\n", latency);
            return 1;
        }
        std::sort(runs.begin(), runs.end(),
                  [](const Run& a, const Run& b) { return a.elapsedMs < b.elapsedMs; });
        const auto& median = runs[repeats / 2];
        const double floorMs = double(median.roundTrips) * latency;
        if (latency == 0)
            std::printf("%8d ms %9.2f ms %12d %11.2f ms %8s\n", latency, median.elapsedMs, median.roundTrips,
                        floorMs, "-");
        else
            std::printf("%8d ms %9.2f ms %12d %11.2f ms %8.3f\n", latency, median.elapsedMs,
                        median.roundTrips, floorMs, median.elapsedMs / floorMs);
    }
    return 0;
}
