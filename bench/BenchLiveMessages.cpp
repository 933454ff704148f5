// Live playing on the Sensitivity tab: 10,000 messages from a simulated keyboard through the
// matching and the gain picture, as the window handles them. Prints messages per second and the
// longest time the message thread spent in one go (handling a batch of messages, or drawing the
// picture as a frame would). Goal: no stall above 16 ms.

#include "app/MainContent.h"
#include "app/PageClasses.h"
#include "device/MidiController.h"
#include "panels/SensitivityGraphics.h"
#include "sim/LivePlaying.h"
#include "sim/SimConfig.h"
#include "sim/SimulatorPortBackend.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace
{
constexpr int kMessages = 10000;
constexpr int kBatch = 25;     // messages arriving between two turns of the message loop
constexpr int kFrameEvery = 4; // a frame drawn every few batches
constexpr double kStallGoalMs = 16.0;

double now()
{
    return juce::Time::getMillisecondCounterHiRes();
}
} // namespace

int main(int argc, char* argv[])
{
    // Components need a display: without one, run again under a virtual one.
    if (std::getenv("DISPLAY") == nullptr && std::getenv("BENCH_NO_XVFB") == nullptr)
    {
        setenv("BENCH_NO_XVFB", "1", 1);
        std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a")};
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("xvfb-run", args.data());
        std::fprintf(stderr, "no display and no xvfb-run\n");
        return 1;
    }

    using namespace tova;
    juce::ScopedJuceInitialiser_GUI gui;
    auto sims = std::make_shared<sim::SimulatorPortBackend>(sim::SimulatorPortBackend::Delivery::Manual);
    sim::SimConfig config;
    juce::String error;
    sim::parseSimulatedKeyboard("Tova37", config, error);
    sims->addKeyboard(config);

    MidiController controller;
    auto content = [&]
    {
        MainContent::Options options;
        options.controller = &controller;
        options.ports = sims;
        options.startDetection = false;
        options.settingsFile = juce::File::createTempFile(".settings");
        return std::make_unique<MainContent>(options);
    }();
    content->messageBoxHook = [](MessageIcon, const juce::String&, const juce::String&) {};

    auto settle = [&]
    {
        for (int guard = 0; guard < 100000; ++guard)
        {
            sims->deliverPending();
            if (!controller.waitForIncoming(0))
                return;
            controller.dispatchIncoming();
        }
    };
    for (int i = 0; i < 4 && !controller.isKeyboardConnected(); ++i)
    {
        controller.tick();
        settle();
    }
    if (!controller.isKeyboardConnected())
    {
        std::fprintf(stderr, "no keyboard\n");
        return 1;
    }
    content->showTab(Tab::Sensitivity);
    auto* panel = content->getSensitivityPanel();
    auto& picture = panel->picture();

    // Keys at every velocity, the pads and the pedal: every kind of label update.
    const int codes[] = {0,
                         5,
                         12,
                         24,
                         36,
                         sim::control::kPitchPlus,
                         sim::control::kPitchMinus,
                         sim::control::kMod,
                         sim::control::kExprPedal};
    double longest = 0.0, longestFrame = 0.0, handling = 0.0;
    int sent = 0, batches = 0;
    const double start = now();
    while (sent < kMessages)
    {
        for (int i = 0; i < kBatch && sent < kMessages; ++i, ++sent)
            sims->play(0, codes[sent % int(std::size(codes))], sent % 128);
        sims->deliverPending();
        const double t0 = now();
        controller.dispatchIncoming();
        const double spent = now() - t0;
        handling += spent;
        longest = std::max(longest, spent);
        if (++batches % kFrameEvery == 0)
        {
            const double f0 = now();
            auto frame = picture.createComponentSnapshot(picture.getLocalBounds());
            const double drawn = now() - f0;
            longestFrame = std::max(longestFrame, drawn);
            longest = std::max(longest, drawn);
        }
    }
    const double elapsed = now() - start;

    std::printf("live messages: %d in %.1f ms (%.0f messages/s through matching and labels; %.0f/s with "
                "frames)\n",
                kMessages, handling, kMessages / (handling / 1000.0), kMessages / (elapsed / 1000.0));
    std::printf("longest message-thread stall: %.2f ms (batch of %d messages or one frame; longest frame "
                "%.2f ms); goal <= %.0f ms: %s\n",
                longest, kBatch, longestFrame, kStallGoalMs, longest <= kStallGoalMs ? "met" : "MISSED");
    std::printf("last echoed control: %d\n", picture.lastEchoedControl());
    content.reset();
    controller.setPortBackend(nullptr);
    return 0;
}
