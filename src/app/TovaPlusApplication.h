#pragma once

#include "app/LaunchOptions.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tova
{

class MainContent;
class MidiPortBackend;
class SnapshotTaker;

// The editor's application object: one main window, one instance at a time.
class TovaPlusApplication : public juce::JUCEApplication
{
public:
    // The main window: "Tova Rizi V2.5", 980 x 680, centred; closing it quits the program.
    class MainWindow : public juce::DocumentWindow
    {
    public:
        // The pages are laid out for 980 x 680: smaller, the emblem covers the Timings rows.
        static constexpr int kMinimumWidth = 980, kMinimumHeight = 680;
        static constexpr int kMaximumSide = 16384;

        MainWindow(const juce::String& title, std::shared_ptr<MidiPortBackend> ports);
        // No resize, by the user or the window manager, goes below the minimum.
        static void limitSize(juce::ResizableWindow& window);
        void closeButtonPressed() override;
        MainContent& content() const;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainWindow)
    };

    TovaPlusApplication();
    ~TovaPlusApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    // A second start hands its command line to the running editor and ends; a snapshot run is
    // a batch job of its own and may run beside an open editor.
    bool moreThanOneInstanceAllowed() override;
    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted(const juce::String&) override {}

private:
    // The ports the editor looks at: the system's, then simulated keyboards, then the bus.
    std::shared_ptr<MidiPortBackend> makePorts(const LaunchOptions& options, juce::String& error);

    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<SnapshotTaker> snapshot;
};

} // namespace tova
