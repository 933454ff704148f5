// How close a full read of a 37-key keyboard comes to the keyboard's own speed: one request in
// flight at a time, so the floor is round trips x reply latency. Prints, for each latency, the
// median of several reads: elapsed time, round trips, that floor, and their ratio.

#include "device/HeadlessHost.h"
#include "device/MidiController.h"
#include "sim/SimulatorPortBackend.h"

#include "LatencyTable.h"

namespace
{
using bench::Run;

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
    return bench::printLatencyTable("full read of a 37-key keyboard (bl 1.6, fw 2.1)", 7, fullRead);
}
