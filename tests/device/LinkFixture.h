#pragma once

// A controller wired to in-process simulated keyboards and a headless host, in one line:
//   Link link{"Tova37"};   Link link{"Tova Air 25 BLE,bl=1.6,fw=2.0", "Tova25"};
// Replies are delivered inside send() (or held, in Manual mode) and handled by settle(), so a
// test drives the whole dialogue without a message loop or a clock.

#include "RecordingHost.h"
#include "device/MidiController.h"
#include "sim/SimConfig.h"
#include "sim/SimulatorPortBackend.h"

#include <gtest/gtest.h>

namespace tova::test
{

struct Link
{
    using Delivery = sim::SimulatorPortBackend::Delivery;

    explicit Link(std::initializer_list<const char*> keyboards, Delivery delivery = Delivery::Immediate)
        : sims(std::make_shared<sim::SimulatorPortBackend>(delivery))
    {
        for (const char* simulated : keyboards)
        {
            sim::SimConfig config;
            juce::String error;
            EXPECT_TRUE(sim::parseSimulatedKeyboard(simulated, config, error)) << error;
            sims->addKeyboard(config);
        }
        controller.setPortBackend(sims);
    }

    ~Link() { controller.setPortBackend(nullptr); }

    // Handles every message waiting, and every one that handling makes the keyboard send.
    void settle()
    {
        for (int guard = 0; guard < 10000; ++guard)
        {
            sims->deliverPending();
            if (!controller.waitForIncoming(0))
                return;
            controller.dispatchIncoming();
        }
        FAIL() << "the dialogue never settled";
    }

    // Finds and identifies a keyboard without the full read.
    void identify(bool fullRead = false)
    {
        controller.readAllOnIdentify = fullRead;
        controller.connectNow();
        settle();
        ASSERT_TRUE(controller.isKeyboardConnected());
    }

    // n one-second ticks, each followed by whatever the keyboard answers.
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            controller.tick();
            settle();
        }
    }

    sim::KeyboardSimulator& keyboard(int i = 0) { return sims->keyboard(i); }

    std::vector<juce::String> boxTitles() const
    {
        std::vector<juce::String> titles;
        for (const auto& b : host.messageBoxes)
            titles.push_back(b.title);
        return titles;
    }

    MidiController controller;
    RecordingHost host{controller};
    std::shared_ptr<sim::SimulatorPortBackend> sims;
};

} // namespace tova::test
