/*
 * Runs the editor's application object: it parses the command line into launch options, builds the
 * MIDI port backend and opens the main window, whose content is a MainContent fed those ports.
 * When the options ask for a snapshot, a SnapshotTaker watches that content and, once it reports,
 * sets the exit code and quits. SnapshotTaker holds a reference to the window's content, so it is
 * always released before the window.
 */
#include "app/TovaPlusApplication.h"

#include "app/MainContent.h"
#include "app/SnapshotTaker.h"
#include "core/AppVersion.h"
#include "device/MidiController.h"
#include "online/ServerAddress.h"
#include "sim/EditorPorts.h"

#include <iostream>

namespace tova
{

TovaPlusApplication::MainWindow::MainWindow(const juce::String& title, std::shared_ptr<MidiPortBackend> ports)
    : DocumentWindow(title, juce::Colours::lightgrey, DocumentWindow::allButtons)
{
    setUsingNativeTitleBar(true);
    MainContent::Options options;
    options.ports = std::move(ports);
    setContentOwned(new MainContent(options), true);
    // The window is resizable, but without a JUCE corner resizer, since the native title bar
    // handles it.
    setResizable(true, false); // the native title bar resizes it
    limitSize(*this);
    centreWithSize(getWidth(), getHeight());
    setVisible(true);
}

void TovaPlusApplication::MainWindow::limitSize(juce::ResizableWindow& window)
{
    window.setResizeLimits(kMinimumWidth, kMinimumHeight, kMaximumSide, kMaximumSide);
}

void TovaPlusApplication::MainWindow::closeButtonPressed()
{
    JUCEApplication::getInstance()->systemRequestedQuit();
}

MainContent& TovaPlusApplication::MainWindow::content() const
{
    // Valid because the constructor installed a MainContent as the owned content; the reference
    // lasts only as long as the window.
    return *static_cast<MainContent*>(getContentComponent());
}

//==============================================================================
TovaPlusApplication::TovaPlusApplication() = default;

TovaPlusApplication::~TovaPlusApplication()
{
    // The snapshot goes first: it refers to the MainContent owned by the window.
    snapshot.reset();
    mainWindow.reset();
}

const juce::String TovaPlusApplication::getApplicationName()
{
    return kApplicationName;
}
const juce::String TovaPlusApplication::getApplicationVersion()
{
    return kApplicationVersion;
}

bool TovaPlusApplication::moreThanOneInstanceAllowed()
{
    // Only a run with --snapshot on its command line may start beside another instance.
    return getCommandLineParameterArray().contains("--snapshot");
}

std::shared_ptr<MidiPortBackend> TovaPlusApplication::makePorts(const LaunchOptions& options,
                                                                juce::String& error)
{
    sim::EditorPorts ports;
    // On failure makeEditorPorts fills error, and the null return tells initialise to stop.
    if (!sim::makeEditorPorts(options.simulate, options.midiBus, ports, error))
        return nullptr;
    return ports.all;
}

void TovaPlusApplication::initialise(const juce::String&)
{
    LaunchOptions options;
    juce::String error;
    std::shared_ptr<MidiPortBackend> ports;
    // When parsing fails, ports stays null and the parser's error is the one printed.
    if (parseLaunchOptions(getCommandLineParameterArray(), options, error))
        ports = makePorts(options, error);
    if (ports == nullptr)
    {
        std::cerr << "TovaRizi: " << error << "\n" << launchUsage() << std::endl;
        // Return value 2 marks a bad command line or ports that cannot be built, apart from the 0
        // and 1 of snapshot runs.
        setApplicationReturnValue(2);
        quit();
        return;
    }

    // Stored before the window and its content are built.
    serverCommandLineValue() = options.server;
    mainWindow.reset();
    mainWindow = std::make_unique<MainWindow>("Tova Rizi V" + getApplicationVersion(), ports);

    if (options.isSnapshot())
    {
        // A copy is taken so the completion callback can still name the file in its message.
        const auto file = options.snapshot;
        snapshot = std::make_unique<SnapshotTaker>(mainWindow->content(), file, options.tab,
                                                   [this, file](bool ok)
                                                   {
                                                       if (!ok)
                                                           std::cerr << "TovaRizi: cannot write "
                                                                     << file.getFullPathName() << std::endl;
                                                       // Exit code 0 when the picture was written, 1 when
                                                       // not; quitting runs shutdown, which releases the
                                                       // snapshot before the window.
                                                       setApplicationReturnValue(ok ? 0 : 1);
                                                       quit();
                                                   });
        snapshot->start();
    }
}

void TovaPlusApplication::shutdown()
{
    snapshot.reset();
    mainWindow.reset();
}

} // namespace tova
