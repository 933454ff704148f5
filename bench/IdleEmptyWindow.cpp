// The reference for bench_idle: an empty JUCE window of the editor's size, made the way the
// editor makes its main window (native title bar, resizable, centred, visible), and nothing else.
// With --tooltips it also keeps a TooltipWindow, as the editor does: JUCE's tooltip window asks
// the X server for the mouse position about eight times a second, which shows in the idle cost.

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
class EmptyWindow : public juce::DocumentWindow
{
public:
    EmptyWindow() : DocumentWindow("Empty", juce::Colours::lightgrey, DocumentWindow::allButtons)
    {
        setUsingNativeTitleBar(true);
        auto* content = new juce::Component();
        content->setSize(980, 680);
        setContentOwned(content, true);
        setResizable(true, false);
        centreWithSize(getWidth(), getHeight());
        setVisible(true);
    }

    void closeButtonPressed() override { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }
};

class EmptyWindowApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "IdleEmptyWindow"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise(const juce::String&) override
    {
        window = std::make_unique<EmptyWindow>();
        if (getCommandLineParameterArray().contains("--tooltips"))
            tips = std::make_unique<juce::TooltipWindow>();
    }
    void shutdown() override
    {
        tips.reset();
        window.reset();
    }

private:
    std::unique_ptr<EmptyWindow> window;
    std::unique_ptr<juce::TooltipWindow> tips;
};
} // namespace

START_JUCE_APPLICATION(EmptyWindowApplication)
