#pragma once

// The window's content hosting a controller wired to in-process simulated keyboards, for the
// parameter panels' tests:
//   PanelRig rig{"Tova37"};   rig.identify();   ... rig.settle();
// Replies are handled by settle(), message boxes are recorded instead of opened, and nothing
// waits for a clock: tests call the panels' debounce expiry themselves.

#include "BankLayout.h"
#include "MainContent.h"
#include "MidiController.h"
#include "Packing.h"
#include "SimConfig.h"
#include "SimFrames.h"
#include "SimulatorPortBackend.h"
#include "SysexCodec.h"

#include <gtest/gtest.h>

namespace juce
{
// The message loop's single step (JUCE's own plug-in hosts use it the same way): lets a test
// hand a posted click to its button without running a loop on a clock.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace tova::test
{

struct PanelRig
{
    using Delivery = sim::SimulatorPortBackend::Delivery;

    struct Box
    {
        MessageIcon icon;
        juce::String title, text;
    };

    // A write request as the keyboard received it.
    struct Write
    {
        int index;
        uint32_t value; // the first word
    };

    explicit PanelRig(std::initializer_list<const char*> specs, Delivery delivery = Delivery::Immediate)
        : sims(std::make_shared<sim::SimulatorPortBackend>(delivery))
    {
        for (const char* spec : specs)
        {
            sim::SimConfig config;
            juce::String error;
            EXPECT_TRUE(sim::parseSimSpec(spec, config, error)) << error;
            sims->addKeyboard(config);
        }
        settingsFile = juce::File::createTempFile(".settings");
        MainContent::Options options;
        options.controller = &controller;
        options.ports = sims;
        options.startDetection = false;
        options.settingsFile = settingsFile;
        content = std::make_unique<MainContent>(options);
        content->messageBoxHook = [this](MessageIcon icon, const juce::String& title,
                                         const juce::String& text) {
            boxes.push_back({icon, title, text});
        };
    }

    ~PanelRig()
    {
        content.reset();
        controller.setPortBackend(nullptr);
        settingsFile.deleteFile();
    }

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

    // Finds and identifies a keyboard; the window then reads all its registers.
    void identify()
    {
        controller.connectNow();
        settle();
        ASSERT_TRUE(controller.isKeyboardConnected());
        ASSERT_FALSE(controller.isBusy());
    }

    // A user's click: posted as the button posts it, then handed over.
    static void click(juce::Button& button)
    {
        button.triggerClick();
        while (juce::dispatchNextMessageOnSystemQueue(true))
        {
        }
    }

    sim::KeyboardSimulator& keyboard(int i = 0) { return sims->keyboard(i); }

    // The register the keyboard itself keeps for a kind, in its own numbering.
    int keyboardRegister(sim::RegisterKind kind, int i = 0)
    {
        const auto layout = sim::buildBankLayout(keyboard(i).model());
        for (size_t r = 0; r < layout.size(); ++r)
            if (layout[r].kind == kind)
                return int(r);
        ADD_FAILURE() << "the keyboard has no register of kind " << int(kind);
        return -1;
    }

    uint32_t keyboardValue(sim::RegisterKind kind, int i = 0)
    {
        return keyboard(i).registerWords(keyboardRegister(kind, i)).at(0);
    }

    void setKeyboardValue(sim::RegisterKind kind, uint32_t value, int i = 0)
    {
        keyboard(i).setRegisterWords(keyboardRegister(kind, i), {value});
    }

    // Write requests the keyboard received from position `from` of its request log on.
    std::vector<Write> writesSince(size_t from, int i = 0)
    {
        std::vector<Write> writes;
        const auto& log = keyboard(i).requestLog;
        for (size_t m = from; m < log.size(); ++m)
        {
            sim::SysexRequest request;
            if (!sim::parseRequest(log[m], request) ||
                request.command != uint8_t(sysex::Command::WriteRegister))
                continue;
            if (request.payload.size() < 2 + size_t(packing::kWordBytes))
                continue;
            writes.push_back({request.payload[0], packing::unpackWord(request.payload.data() + 2)});
        }
        return writes;
    }

    size_t requestsSoFar(int i = 0) { return keyboard(i).requestLog.size(); }

    std::vector<juce::String> boxTitles() const
    {
        std::vector<juce::String> titles;
        for (const auto& b : boxes)
            titles.push_back(b.title);
        return titles;
    }

    MidiController controller;
    std::shared_ptr<sim::SimulatorPortBackend> sims;
    juce::File settingsFile;
    std::unique_ptr<MainContent> content;
    std::vector<Box> boxes;
};

} // namespace tova::test
