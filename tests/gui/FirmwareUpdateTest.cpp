// The device panel's firmware update against tova-server (demo releases: the simulator's firmware
// plus 0.1) and a simulated keyboard: the question and its Cancel, a complete update, an image
// that fails its check, and a keyboard already in its boot loader.
#include "OnlineTestSupport.h"
#include "PanelTestSupport.h"

#include "maintenance/FirmwareUpdate.h"
#include "maintenance/TovaClass.h"
#include "maintenance/UserSelectTovaClass.h"
#include "online/ServerAddress.h"

#ifdef TOVA_SERVER_BINARY

namespace tova::test
{
namespace
{

// tova-server on a free port with demo releases in a folder of its own, and the editor pointed
// at it for as long as it runs.
class Server
{
public:
    // Starts the server process with the given options, then points the editor's server address at
    // it, so any check that follows goes to this process.
    explicit Server(juce::StringArray options = {}) : process(std::move(options))
    {
        serverCommandLineValue() = process.address();
    }
    // Clearing the address on destruction stops a later test in the same process from reaching a
    // server that has already stopped.
    ~Server() { serverCommandLineValue() = {}; }
    // Tests assert this before anything else, so a server that failed to start fails fast rather
    // than timing out.
    bool started() const { return process.started(); }

private:
    ServerProcess process;
};

// Holds what the question hook received. asked tells a question apart from an error box when the
// wait ends.
struct Question
{
    juce::String title, message;
    bool asked = false;
};

// Clicks "Check new firmware" and waits for the question box.
void checkAndWaitForQuestion(Window& w, Question& q)
{
    auto& d = w.device();
    // The hook is installed before the click so the question is captured here. The captured q must
    // outlive the hook's use.
    d.firmwareUpdate().questionHook = [&q](const juce::String& title, const juce::String& message)
    {
        q.title = title;
        q.message = message;
        q.asked = true;
    };
    ASSERT_TRUE(d.checkFirmwareButton.isEnabled());
    click(d.checkFirmwareButton);
    // The button goes disabled as soon as the check starts, before any answer arrives.
    EXPECT_FALSE(d.checkFirmwareButton.isEnabled());
    // Waits on the message thread for either outcome. The second assertion prints the box's text
    // when an error box came instead of the question.
    ASSERT_TRUE(waitOnMessageThread([&] { return q.asked || !w.boxes.empty(); }));
    ASSERT_TRUE(q.asked) << (w.boxes.empty() ? "" : w.boxes[0].text);
}

juce::String status(Window& w)
{
    return w.device().statusLabel.getText();
}

} // namespace

TEST(FirmwareUpdate, CancelReturnsThePanelToItsNormalLook)
{
    Server server;
    ASSERT_TRUE(server.started());
    Window w{"Tova37"};
    w.connect();
    Question q;
    ASSERT_NO_FATAL_FAILURE(checkAndWaitForQuestion(w, q));
    EXPECT_EQ(q.title, "Tova37 Firmware");
    EXPECT_TRUE(q.message.startsWith("A newer version of firmware is available\n\nYour keyboard firmware is "
                                     "V2.1\nLatest firmware is V2.2\nWhat's new:\n"));
    EXPECT_TRUE(q.message.endsWith("\nWould you like to upgrade it now ?"));
    EXPECT_EQ(status(w), "A newer version of firmware is available");

    auto& d = w.device();
    // Answer 0 is the Cancel path. The status area hides, the presets return, the button
    // re-enables and the keyboard keeps its version.
    d.firmwareUpdate().upgradeConfirmed(0);
    EXPECT_FALSE(d.statusLabel.isVisible());
    EXPECT_TRUE(d.loadPresetButton.isVisible());
    EXPECT_TRUE(d.checkFirmwareButton.isEnabled());
    EXPECT_FLOAT_EQ(w.controller.identity().firmwareVersion, 2.1f);
}

TEST(FirmwareUpdate, OkUpdatesTheKeyboardAndItComesBackWithTheNewVersion)
{
    Server server;
    ASSERT_TRUE(server.started());
    Window w{"Tova37"};
    w.connect();
    Question q;
    ASSERT_NO_FATAL_FAILURE(checkAndWaitForQuestion(w, q));
    auto& d = w.device();
    // Answer 1 is the OK path, which starts the download and the restart into the boot loader.
    d.firmwareUpdate().upgradeConfirmed(1);
    // Waits for either the programming flag or an error box, so that an early failure ends the
    // wait too.
    ASSERT_TRUE(
        waitOnMessageThread([&] { return w.controller.fwProgrammingInProgress || !w.boxes.empty(); }));
    EXPECT_EQ(status(w), "Restarting Tova in Boot Loader mode ...");
    EXPECT_FALSE(d.checkFirmwareButton.isEnabled());

    w.ticks(1); // the boot loader is found, and the image programmed
    ASSERT_TRUE(waitOnMessageThread([&] { return !w.boxes.empty(); }));
    EXPECT_EQ(w.boxes[0].title, "Tova Info");
    EXPECT_EQ(w.boxes[0].text, "TOVA SUCCESSFULLY UPGRADED\n\nDisconnect USB cable");
    EXPECT_EQ(status(w), "TOVA SUCCESSFULLY UPGRADED\nDisconnect USB cable");
    EXPECT_FALSE(d.doNotDisconnectLabel.isVisible());
    // Three more ticks let the restarted keyboard reconnect and report its new version.
    w.ticks(3);
    EXPECT_TRUE(w.controller.isKeyboardConnected());
    EXPECT_FLOAT_EQ(w.controller.identity().firmwareVersion, 2.2f);
}

TEST(FirmwareUpdate, AnImageThatFailsItsCheckLeavesTheKeyboardUntouched)
{
    // The fault option makes the server's image fail the editor's check.
    Server server({"--fault", "wrong-checksum"});
    ASSERT_TRUE(server.started());
    Window w{"Tova37"};
    w.connect();
    Question q;
    ASSERT_NO_FATAL_FAILURE(checkAndWaitForQuestion(w, q));
    const int requests = w.controller.requestCount();
    w.device().firmwareUpdate().upgradeConfirmed(1);
    ASSERT_TRUE(waitOnMessageThread([&] { return !w.boxes.empty(); }));
    EXPECT_EQ(w.boxes[0].icon, MessageIcon::Warning);
    EXPECT_EQ(w.boxes[0].title, "Tova37 Error");
    EXPECT_TRUE(w.boxes[0].text.startsWith("Error While downloading firmware file")) << w.boxes[0].text;
    EXPECT_EQ(status(w), w.boxes[0].text);
    // An unchanged request count shows that nothing reached the keyboard after the failed check.
    EXPECT_EQ(w.controller.requestCount(), requests);
    EXPECT_FALSE(w.controller.fwProgrammingInProgress);
    EXPECT_TRUE(w.device().checkFirmwareButton.isEnabled());
}

TEST(FirmwareUpdate, AKeyboardFoundInItsOldBootLoaderIsCheckedAndProgrammedWithoutARestart)
{
    Server server;
    ASSERT_TRUE(server.started());
    // The bl option sets the simulated boot loader's version.
    Window w{"ZAN BL,bl=1.4"};
    Question q;
    w.device().firmwareUpdate().questionHook = [&q](const juce::String& title, const juce::String& message)
    {
        q.title = title;
        q.message = message;
        q.asked = true;
    };
    w.ticks(2); // found in its boot loader: "Check new firmware" is pressed on the user's behalf
    ASSERT_TRUE(w.controller.isBootLoaderConnected());
    EXPECT_FALSE(w.device().checkFirmwareButton.isEnabled());
    ASSERT_TRUE(waitOnMessageThread([&] { return q.asked || !w.boxes.empty(); }));
    ASSERT_TRUE(q.asked);
    EXPECT_EQ(q.title, "Tova Firmware");

    // Programmed where it is, without a restart.
    w.device().firmwareUpdate().upgradeConfirmed(1);
    ASSERT_TRUE(
        waitOnMessageThread([&] { return w.controller.fwProgrammingInProgress || !w.boxes.empty(); }));
    // The command byte of the last request is not the restart-into-boot-loader command, which
    // shows the keyboard was programmed in place.
    EXPECT_NE(w.controller.lastRequest[size_t(sysex::kCommandOffset)],
              uint8_t(sysex::Command::RestartBootLoader));
    w.settle();
    ASSERT_TRUE(waitOnMessageThread([&] { return !w.boxes.empty(); }));
    EXPECT_EQ(w.boxes[0].text, "TOVA SUCCESSFULLY UPGRADED\n\nDisconnect USB cable");
    w.ticks(3);
    EXPECT_TRUE(w.controller.isKeyboardConnected());
}

// A keyboard in the newer boot loader makes the editor ask for its model. Each case opens the
// dialog with a product name and checks which choice, if any, is preselected.
TEST(FirmwareUpdate, AKeyboardFoundInItsNewBootLoaderAsksForItsModel)
{
    struct Case
    {
        const char* productName;
        const char* chosen; // "" = none
        const char* model;
    };
    const Case cases[] = {
        {"Tova37-BT", "tova37BLEChoice", "Tova Air 37"},
        {"Tova25", "tova25USBChoice", "Tova25"},
        {"BT", "", ""},
        {"unknwon", "", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.productName);
        Window w{"ZAN BL,bl=1.6"};
        w.ticks(2);
        ASSERT_TRUE(w.controller.isBootLoaderConnected());
        // Keeps the dialog out of its own window, so its toggles can be inspected directly.
        w.main().deviceTypeDialogInWindow = false;
        w.main().openDeviceTypeDialog(c.productName);
        auto* dialog = w.main().deviceTypeDialog();
        ASSERT_NE(dialog, nullptr);
        // Continue is enabled only when a choice is preselected.
        EXPECT_EQ(dialog->continueButton.isEnabled(), *c.chosen != 0);
        // Each toggle's state is compared with whether its component name equals the expected
        // choice, so at most the named toggle is on.
        for (auto* b : {&dialog->tova25USBChoice, &dialog->tova25BLEChoice, &dialog->tova37USBChoice,
                        &dialog->tova37BLEChoice})
            EXPECT_EQ(b->getToggleState(), b->getName() == c.chosen) << b->getName();
        // When a choice is preselected, it also sets the controller's model name.
        if (*c.chosen != 0)
        {
            EXPECT_EQ(w.controller.modelName(), c.model);
        }
    }
}

// The dialog in its own window on the display, as the user meets it.
TEST(FirmwareUpdate, ContinueStartsTheCheckForTheChosenModel)
{
    // The full path: choose a model in the windowed dialog, continue to the firmware check, then
    // program to success.
    Server server;
    ASSERT_TRUE(server.started());
    Window w{"ZAN BL,bl=1.6"};
    w.ticks(2); // the product name is looked up and the dialog opens when it answers
    ASSERT_TRUE(w.controller.isBootLoaderConnected());
    ASSERT_TRUE(waitOnMessageThread([&] { return w.main().deviceTypeDialog() != nullptr; }));
    auto* dialog = w.main().deviceTypeDialog();
    // Toggling a choice sets the controller's model name at once and enables Continue.
    dialog->tova37USBChoice.setToggleState(true, juce::sendNotificationSync);
    EXPECT_EQ(w.controller.modelName(), "Tova37");
    ASSERT_TRUE(dialog->continueButton.isEnabled());

    Question q;
    w.device().firmwareUpdate().questionHook = [&q](const juce::String& title, const juce::String& message)
    {
        q.title = title;
        q.message = message;
        q.asked = true;
    };
    // Unlike the previous test, the dialog sits inside a DialogWindow here.
    ASSERT_NE(dialog->findParentComponentOfClass<juce::DialogWindow>(), nullptr);
    click(dialog->continueButton);
    ASSERT_TRUE(waitOnMessageThread([&] { return q.asked || !w.boxes.empty(); }));
    EXPECT_EQ(q.title, "Tova37 Firmware");
    // Closing the dialog may happen after the question is asked, so it is waited for separately.
    EXPECT_TRUE(waitOnMessageThread([&] { return w.main().deviceTypeDialog() == nullptr; }))
        << "the dialog closes";
    w.device().firmwareUpdate().upgradeConfirmed(1);
    ASSERT_TRUE(
        waitOnMessageThread([&] { return w.controller.fwProgrammingInProgress || !w.boxes.empty(); }));
    w.settle();
    ASSERT_TRUE(waitOnMessageThread([&] { return !w.boxes.empty(); }));
    EXPECT_EQ(w.boxes[0].text, "TOVA SUCCESSFULLY UPGRADED\n\nDisconnect USB cable");
}

} // namespace tova::test

#endif
