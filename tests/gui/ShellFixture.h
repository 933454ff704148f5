#pragma once

// The window's content wired to in-process simulated keyboards, in one line:
//   Window w{"Tova37"};   Window w{"Tova Air 25 BLE,bl=1.6,fw=2.0", "Tova25"};
// The controller is the test's own and its tick is not started: connect(), ticks() and settle()
// drive detection and the dialogue. Message boxes, usage-log requests and the addresses the web
// pages would load are recorded instead of sent, and the settings file is a temporary one.

#include "app/LookAndFeelCustom.h"
#include "app/MainContent.h"
#include "app/PageClasses.h"
#include "device/MidiController.h"
#include "online/UsageReporter.h"
#include "sim/SimConfig.h"
#include "sim/SimulatorPortBackend.h"

#include <gtest/gtest.h>

namespace tova::test
{

struct Window
{
    using Delivery = sim::SimulatorPortBackend::Delivery;

    struct Box
    {
        MessageIcon icon;
        juce::String title, text;
    };

    // settingValues are in the settings file before the window opens it.
    explicit Window(std::initializer_list<const char*> keyboards, Delivery delivery = Delivery::Immediate,
                    const juce::StringPairArray& settingValues = {})
        : sims(std::make_shared<sim::SimulatorPortBackend>(delivery))
    {
        for (const char* simulated : keyboards)
            plug(simulated);
        if (settingValues.size() > 0)
        {
            juce::PropertiesFile::Options format;
            format.applicationName = "TovaPlus";
            juce::PropertiesFile file(settings.getFile(), format);
            for (const auto& key : settingValues.getAllKeys())
                file.setValue(key, settingValues[key]);
            EXPECT_TRUE(file.save());
        }
        MainContent::Options options;
        options.controller = &controller;
        options.ports = sims;
        options.startDetection = false;
        options.settingsFile = settings.getFile();
        content = std::make_unique<MainContent>(options);
        content->messageBoxHook = [this](MessageIcon icon, const juce::String& title,
                                         const juce::String& text) {
            boxes.push_back({icon, title, text});
        };
        content->getUsageReporter().setRequest(
            [this](const juce::URL& url, UsageReporter::Answer answer) {
                usageLogs.push_back({url, std::move(answer)});
            });
        for (auto* page : {content->getHelpPage(), content->getWebsitePage()})
            page->openHook = [this](const juce::String& address) { opened.add(address); };
    }

    ~Window()
    {
        content.reset();
        controller.setPortBackend(nullptr);
    }

    sim::KeyboardSimulator& plug(const char* simulated)
    {
        sim::SimConfig config;
        juce::String error;
        EXPECT_TRUE(sim::parseSimulatedKeyboard(simulated, config, error)) << error;
        return sims->addKeyboard(config);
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

    // n one-second ticks, each followed by whatever the keyboard answers.
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            controller.tick();
            settle();
        }
    }

    // Ticks until a keyboard is identified in normal mode (the scan alternates with the boot
    // loader's) and its full read has ended.
    void connect()
    {
        for (int i = 0; i < 4 && !controller.isKeyboardConnected(); ++i)
            ticks(1);
        ASSERT_TRUE(controller.isKeyboardConnected());
    }

    MainContent& main() { return *content; }
    TovaClass& device() { return *content->getDevicePanel(); }
    LookAndFeelCustom& lookAndFeel() { return content->getLookAndFeelCustom(); }
    sim::KeyboardSimulator& keyboard(int i = 0) { return sims->keyboard(i); }

    juce::TabBarButton& tabButton(int index)
    {
        return *content->getTabs().getTabbedButtonBar().getTabButton(index);
    }
    int tabWidth(int index) { return tabButton(index).getWidth(); }

    std::shared_ptr<sim::SimulatorPortBackend> sims;
    MidiController controller;
    juce::TemporaryFile settings{".settings"};
    std::unique_ptr<MainContent> content;
    std::vector<Box> boxes;
    struct UsageLog
    {
        juce::URL url;
        UsageReporter::Answer answer; // hands the server's answer over
    };
    std::vector<UsageLog> usageLogs;
    juce::StringArray opened; // addresses the help and web-site pages loaded
};

} // namespace tova::test
