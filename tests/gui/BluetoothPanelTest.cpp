// The Bluetooth page against simulated Air keyboards: what it shows, when it polls, and the chip's
// firmware update against a tova-server started by the test.

#include "OnlineTestSupport.h"
#include "ShellFixture.h"
#include "bluetooth/BluetoothClass.h"
#include "core/FirmwareImageBuilder.h"

namespace tova::test
{
namespace
{

// Drives the Bluetooth page of a window connected to simulated keyboards, checking its labels,
// when its poll timer sends requests, and the chip's firmware update flow. Tests reach child
// components by name through childNamed and labelText, and read the last request through
// lastCommand. BluetoothWindow steps polling by hand: each poll calls the panel's timer callback
// once and then settles, so a test sees one request and its answer per call. The update tests
// start a local tova-server, point the panel at it with setServerBase, and answer the panel's
// questions through boxHook instead of real message boxes.
template <typename T = juce::Component> T* childNamed(juce::Component& parent, const juce::String& name)
{
    // Searches direct children only and stops at the first one with the name; a match of another
    // type gives nullptr from the dynamic_cast.
    for (auto* c : parent.getChildren())
        if (c->getName() == name)
            return dynamic_cast<T*>(c);
    return nullptr;
}

juce::String labelText(BluetoothClass& panel, const char* name)
{
    auto* label = childNamed<juce::Label>(panel, name);
    // A missing label yields "<missing name>" instead of a null dereference, so a failing
    // expectation names the absent label.
    return label != nullptr ? label->getText() : juce::String("<missing " + juce::String(name) + ">");
}

int lastCommand(const MidiController& c)
{
    // Byte 6 of the last request, or -1 when that request has six bytes or fewer, as before
    // anything was sent.
    return c.lastRequest.size() > 6 ? c.lastRequest[6] : -1;
}

struct BluetoothWindow : Window
{
    using Window::Window;

    BluetoothClass& panel() { return *content->getBluetoothPanel(); }
    juce::TextButton& checkButton()
    {
        return *childNamed<juce::TextButton>(panel(), "checkBluetoothFirmwareButton");
    }

    // One poll, and whatever the keyboard answers.
    void poll()
    {
        // Calling the callback directly gives exactly one poll per call, whatever the timer's
        // period.
        panel().timerCallback();
        settle();
    }
};

} // namespace

TEST(BluetoothPanel, ShowsTheChipAndItsConnection)
{
    // The simulator string sets the chip's versions and its connection fields; as the expectations
    // below show, 6, 12 and 9 appear as intervals in 1.25 ms units (9 gives 11.25 ms), and a last
    // field of 1 reads as connected and not advertising.
    BluetoothWindow w{"Tova Air 37 USB,btfw=2.1,btstack=1.3,btconn=6/12/9/1"};
    w.connect();
    EXPECT_FALSE(w.panel().isNotAvailableShown());
    // Before the tab is shown nothing has been polled, so the serial still shows "-".
    EXPECT_EQ(labelText(w.panel(), "bleSerialVal"), "-");
    EXPECT_EQ(labelText(w.panel(), "bleConnStatusVal"), "Not connected / Not advertising");

    w.main().showTab(Tab::Bluetooth);
    EXPECT_TRUE(w.panel().isPolling());
    w.poll(); // the chip's identity first
    EXPECT_TRUE(w.panel().isInfoReceived());
    EXPECT_EQ(labelText(w.panel(), "bleFirmwareVal"), "2.1");
    EXPECT_EQ(labelText(w.panel(), "bleStackVal"), "1.3");
    // The serial comes from the simulator, so only its length of 10 is checked.
    EXPECT_EQ(labelText(w.panel(), "bleSerialVal").length(), 10);
    EXPECT_TRUE(w.checkButton().isEnabled());

    w.poll(); // then its connection
    EXPECT_EQ(lastCommand(w.controller), 0x17);
    EXPECT_EQ(labelText(w.panel(), "bleIntervalVal"), "0006 (7.50 ms) / 0012 (15.00 ms)");
    EXPECT_EQ(labelText(w.panel(), "bleCurrentIntervalVal"), "0009 (11.25 ms)");
    EXPECT_EQ(labelText(w.panel(), "bleConnStatusVal"), "Connected / Not advertising");

    // Unplugged: polling stops and the display clears.
    w.sims->unplug(0);
    w.ticks(2);
    EXPECT_FALSE(w.panel().isPolling());
    EXPECT_EQ(labelText(w.panel(), "bleSerialVal"), "-");
    EXPECT_EQ(labelText(w.panel(), "bleConnStatusVal"), "Not connected / Not advertising");
    EXPECT_FALSE(w.checkButton().isEnabled());
}

TEST(BluetoothPanel, AdvertisingChipWithoutHost)
{
    // A current interval of 0 makes every interval label read "Not connected", and a last field of
    // 2 reads as advertising.
    BluetoothWindow w{"Tova Air 25 USB,btconn=6/12/0/2"};
    w.connect();
    w.main().showTab(Tab::Bluetooth);
    w.poll();
    w.poll();
    EXPECT_EQ(labelText(w.panel(), "bleIntervalVal"), "Not connected");
    EXPECT_EQ(labelText(w.panel(), "bleCurrentIntervalVal"), "Not connected");
    EXPECT_EQ(labelText(w.panel(), "bleConnStatusVal"), "Not connected / Advertising");
}

TEST(BluetoothPanel, PollsOnlyOnItsTabAndNeverDuringATransfer)
{
    // With Manual delivery the answers wait for settle, so each requestCount difference below
    // counts only what one callback sent.
    BluetoothWindow w{{"Tova Air 37 USB"}, Window::Delivery::Manual};
    w.connect();
    w.settle();
    w.main().showTab(Tab::Bluetooth);
    int sent = w.controller.requestCount();
    w.panel().timerCallback();
    EXPECT_EQ(w.controller.requestCount(), sent + 1);
    EXPECT_EQ(lastCommand(w.controller), 0x14);
    w.settle();

    // Another tab: the timer keeps running, but nothing is sent; back again, polling resumes.
    w.main().showTab(Tab::Timings);
    EXPECT_TRUE(w.panel().isPolling());
    sent = w.controller.requestCount();
    w.panel().timerCallback();
    EXPECT_EQ(w.controller.requestCount(), sent);
    w.main().showTab(Tab::Bluetooth);
    // The identity was received before the tab switch, so the resumed poll goes straight to the
    // connection request.
    w.panel().timerCallback();
    EXPECT_EQ(w.controller.requestCount(), sent + 1);
    EXPECT_EQ(lastCommand(w.controller), 0x17);
    w.settle();

    // A register read waiting for its answer.
    w.controller.startReadQueue({w.controller.map().regNoiseFloor});
    sent = w.controller.requestCount();
    w.panel().timerCallback();
    EXPECT_EQ(w.controller.requestCount(), sent);
    w.settle();

    // The chip's own update, waiting for an acknowledge.
    ASSERT_EQ(w.controller.startBluetoothUpdate(firmware::makeBluetoothImage(1.3f)), 0);
    sent = w.controller.requestCount();
    w.panel().timerCallback();
    EXPECT_EQ(w.controller.requestCount(), sent);
}

TEST(BluetoothPanel, OtherModelsShowOnlyTheNotAvailableLine)
{
    BluetoothWindow w{"Tova37"};
    w.connect();
    auto& p = w.panel();
    EXPECT_TRUE(p.isNotAvailableShown());
    EXPECT_TRUE(childNamed(p, "bleNotAvailableLabel")->isVisible());
    EXPECT_FALSE(childNamed(p, "bleInfoGroup")->isVisible());
    EXPECT_FALSE(childNamed(p, "bleConnStatusVal")->isVisible());
    EXPECT_FALSE(w.checkButton().isEnabled());
    // Besides being disabled, the button is dimmed to alpha 0.7.
    EXPECT_NEAR(w.checkButton().getAlpha(), 0.7f, 0.01f);
    w.main().showTab(Tab::Bluetooth);
    const int sent = w.controller.requestCount();
    // Even on its own tab the panel sends nothing for a model without the chip.
    p.timerCallback();
    EXPECT_EQ(w.controller.requestCount(), sent);
}

TEST(BluetoothPanel, OverBluetoothTheUpdateAsksForUsb)
{
    BluetoothWindow w{"Vexlink"}; // an Air keyboard reached through its Bluetooth adapter
    w.connect();
    w.main().showTab(Tab::Bluetooth);
    w.checkButton().triggerClick();
    ASSERT_TRUE(waitOnMessageThread([&] { return !w.boxes.empty(); }));
    EXPECT_EQ(w.boxes[0].title, "Firmware update");
    EXPECT_TRUE(w.boxes[0].text.startsWith("The keyboard must be connected to USB"));
    // The request is refused before any check starts, so the page stays idle.
    EXPECT_EQ(w.panel().stage(), BluetoothClass::Stage::Idle);
}

// Check, question, download, image check and programming, end to end.
TEST(BluetoothPanel, UpdatesTheChipFromTheServer)
{
    ServerProcess server;
    ASSERT_TRUE(server.started());
    BluetoothWindow w{"Tova Air 37 USB,btfw=1.2"};
    w.connect();
    w.panel().setServerBase(server.address());
    w.main().showTab(Tab::Bluetooth);
    w.poll();
    ASSERT_TRUE(w.panel().isInfoReceived());

    struct Asked
    {
        MessageIcon icon;
        juce::String title, text;
    };
    std::vector<Asked> asked;
    // The hook replaces the panel's message boxes and accepts each one at once, so the flow runs
    // from the question to the success notice without a user; this is also why w.boxes stays
    // empty.
    w.panel().boxHook = [&](MessageIcon icon, const juce::String& title, const juce::String& text,
                            BluetoothClass::BoxAnswer answer)
    {
        asked.push_back({icon, title, text});
        answer(true);
    };
    w.checkButton().triggerClick();
    ASSERT_TRUE(waitOnMessageThread(
        [&]
        {
            // Settling inside the wait lets the simulated keyboard answer each step of the
            // transfer while the test waits.
            w.settle();
            return asked.size() >= 2;
        }));
    EXPECT_EQ(asked[0].icon, MessageIcon::Question);
    EXPECT_EQ(asked[0].title, "Tova Air 37 Bluetooth Firmware");
    EXPECT_TRUE(
        asked[0].text.startsWith("A newer version of firmware is available\n\nYour keyboard Bluetooth "
                                 "firmware is V1.2\nLatest Bluetooth firmware is V1.3"));
    EXPECT_EQ(asked[1].icon, MessageIcon::Info);
    EXPECT_EQ(asked[1].title, "Tova Info");
    EXPECT_EQ(asked[1].text, "BLUETOOTH IC SUCCESSFULLY UPGRADED");
    EXPECT_TRUE(w.boxes.empty());
    // The simulated chip itself now reports 1.3, not only the page.
    EXPECT_NEAR(w.keyboard().bluetooth()->state().firmwareVersion, 1.3f, 0.001f);

    // The box closed: the page is idle again and asks the chip for its new identity.
    EXPECT_FALSE(w.panel().isStatusShown());
    EXPECT_TRUE(w.checkButton().isEnabled());
    EXPECT_FALSE(w.panel().isInfoReceived());
    w.poll();
    EXPECT_EQ(labelText(w.panel(), "bleFirmwareVal"), "1.3");
}

TEST(BluetoothPanel, ACancelledUpdateDownloadsNothing)
{
    ServerProcess server;
    ASSERT_TRUE(server.started());
    BluetoothWindow w{"Tova Air 25 USB,btfw=1.3"};
    w.connect();
    w.panel().setServerBase(server.address());
    w.main().showTab(Tab::Bluetooth);
    w.poll();
    juce::String question;
    w.panel().boxHook =
        [&](MessageIcon, const juce::String&, const juce::String& text, BluetoothClass::BoxAnswer answer)
    {
        question = text;
        // Declining the question must end the flow before any download.
        answer(false);
    };
    w.checkButton().triggerClick();
    ASSERT_TRUE(waitOnMessageThread([&] { return question.isNotEmpty(); }));
    EXPECT_TRUE(question.startsWith("You already have the latest available firmware"));
    EXPECT_TRUE(question.endsWith("Would you like to upgrade it anyway ?"));
    EXPECT_EQ(w.panel().stage(), BluetoothClass::Stage::Idle);
    // An image of size zero shows that nothing was downloaded.
    EXPECT_EQ(w.panel().image().getSize(), 0u);
    EXPECT_FALSE(w.panel().isStatusShown());
    EXPECT_TRUE(w.checkButton().isEnabled());
}

TEST(BluetoothPanel, NoServerIsASearchError)
{
    BluetoothWindow w{"Tova Air 37 USB"};
    w.connect();
    w.panel().setServerBase("http://127.0.0.1:9/"); // nothing listens there
    w.main().showTab(Tab::Bluetooth);
    w.poll();
    w.checkButton().triggerClick();
    ASSERT_TRUE(waitOnMessageThread([&] { return !w.boxes.empty(); }));
    EXPECT_EQ(w.boxes[0].title, "Error");
    EXPECT_EQ(
        w.boxes[0].text,
        "Error while searching latest available Bluetooth firmware\n\nPlease check your Internet connexion");
    // After the error the page returns to idle, and the button can be used again.
    EXPECT_EQ(w.panel().stage(), BluetoothClass::Stage::Idle);
    EXPECT_TRUE(w.checkButton().isEnabled());
}

} // namespace tova::test
