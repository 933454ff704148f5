// How close firmware programming comes to the keyboard's own speed: start, erase, every 128-byte
// block and the finish each wait for their acknowledge, so the floor is round trips x latency.
// The keyboard starts in its boot loader, so the restart's re-enumeration is not measured.
// Prints, for each latency, the median of several runs: elapsed time, round trips, that floor and
// their ratio (goal at 1 ms: 1.05 or less).

#include "core/FirmwareImageBuilder.h"
#include "device/HeadlessHost.h"
#include "device/MidiController.h"
#include "sim/SimulatorPortBackend.h"

#include "LatencyTable.h"

namespace
{
// The result is reported through the firmware role's "DO NOT DISCONNECT" line going away.
struct ResultWatch : tova::HeadlessHost
{
    using HeadlessHost::HeadlessHost;
    void hideDoNotDisconnect() override { ended = true; }
    bool ended = false;
};

using bench::Run;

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
    const auto what = "firmware programming of a " + std::to_string(image.size()) + "-byte image (bl 1.6)";
    return bench::printLatencyTable(what.c_str(), 5, [&](int latency) { return program(latency, image); });
}
