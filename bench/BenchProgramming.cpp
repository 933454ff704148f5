// How close firmware programming comes to the keyboard's own speed: start, erase, every 128-byte
// block and the finish each wait for their acknowledge, so the floor is round trips x latency.
// The keyboard starts in its boot loader, so the restart's re-enumeration is not measured.
// Prints, for each latency, the median of several runs: elapsed time, round trips, that floor and
// their ratio (goal at 1 ms: 1.05 or less).

#include "core/FirmwareImageBuilder.h"
#include "device/HeadlessHost.h"
#include "device/MidiController.h"
#include "sim/SimulatorPortBackend.h"

#include <algorithm>
#include <cstdio>

namespace
{
// The result is reported through the firmware role's "DO NOT DISCONNECT" line going away.
struct ResultWatch : tova::HeadlessHost
{
    using HeadlessHost::HeadlessHost;
    void hideDoNotDisconnect() override { ended = true; }
    bool ended = false;
};

struct Run
{
    double elapsedMs = 0;
    int roundTrips = 0;
    bool complete = false;
};

Run program(int latencyMs, const std::vector<uint8_t>& image)
{
    using namespace tova;
    auto sims = std::make_shared<sim::SimulatorPortBackend>(sim::SimulatorPortBackend::Delivery::Timed);
    sim::SimConfig config;
    config.portName = "ZAN BL";
    config.bootLoaderVersion = 1.6f;
    config.latencyMs = latencyMs;
    sims->addKeyboard(config);

    MidiController controller;
    ResultWatch host{controller};
    controller.setPortBackend(sims);

    auto pumpUntil = [&](auto done)
    {
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + 20000.0;
        while (!done() && juce::Time::getMillisecondCounterHiRes() < deadline)
            if (controller.waitForIncoming(100))
                controller.dispatchIncoming();
        return done();
    };

    controller.tick(); // the boot-loader scan
    if (!pumpUntil([&] { return controller.isBootLoaderConnected(); }))
        return {};

    const int before = controller.requestCount();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    Run run;
    if (controller.updateFirmware(image) != 0)
        return run;
    pumpUntil([&] { return host.ended; });
    run.elapsedMs = juce::Time::getMillisecondCounterHiRes() - start;
    run.roundTrips = controller.requestCount() - before;
    controller.dispatchIncoming(); // the result box
    run.complete =
        host.ended && !host.messageBoxes.empty() && host.messageBoxes.back().icon == MessageIcon::Info;
    controller.setPortBackend(nullptr);
    return run;
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto image = tova::firmware::buildKeyboardImage(2.2f, 1.6f, tova::firmware::kMaxKeyboardImageBytes);
    constexpr int repeats = 5;
    std::printf("firmware programming of a %zu-byte image (bl 1.6), median of %d\n", image.size(), repeats);
    std::printf("%10s %12s %12s %14s %8s\n", "latency", "elapsed", "round trips", "lower bound", "ratio");
    for (int latency : {0, 1})
    {
        std::vector<Run> runs;
        for (int i = 0; i < repeats; ++i)
            runs.push_back(program(latency, image));
        if (!std::all_of(runs.begin(), runs.end(), [](const Run& r) { return r.complete; }))
        {
            std::printf("%8d ms   the programming did not complete\n", latency);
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
