// The Bluetooth chip's update, driven through an Air keyboard simulator: its steps, its progress,
// every way it ends, and acknowledges that come after its end.

#include "LinkFixture.h"
#include "core/FirmwareImageBuilder.h"
#include "core/LinkCode.h"

namespace tova::test
{
namespace
{

const juce::String kSuccess{"BLUETOOTH IC SUCCESSFULLY UPGRADED"};

juce::String failureText(int code)
{
    return "ERROR WHILE UPGRADING BLUETOOTH IC\n\n" + sysex::errorText(code, true) +
           "\n\nPower OFF then ON and try again";
}

int commandOf(const std::vector<uint8_t>& request)
{
    return request.size() > size_t(sysex::kCommandOffset) ? request[size_t(sysex::kCommandOffset)] : -1;
}

// One Air keyboard, identified, with its Bluetooth chip at version 1.2.
struct AirLink : Link
{
    explicit AirLink(const char* description = "Tova Air 37 USB,btfw=1.2",
                     Delivery delivery = Delivery::Immediate)
        : Link({description}, delivery)
    {
        identify();
        host.events.clear();
    }

    const std::vector<RecordingHost::MessageBox>& boxes() const { return host.messageBoxes; }
};

} // namespace

TEST(BluetoothUpdate, ProgramsTheChipBlockByBlockAndReportsSuccess)
{
    AirLink link;
    // 1000 bytes: fifteen 64-byte blocks and one of 40.
    const auto image = firmware::makeBluetoothImage(1.4f, 1000);
    const int before = link.controller.requestCount();
    ASSERT_EQ(link.controller.startBluetoothUpdate(image), 0);
    EXPECT_TRUE(link.controller.btUpdateInProgress);
    EXPECT_EQ(link.controller.btStep, 1);
    EXPECT_EQ(commandOf(link.controller.lastRequest), 0x10);
    link.settle();

    EXPECT_EQ(link.controller.requestCount() - before, 1 + 16 + 1); // start, blocks, finish
    EXPECT_FALSE(link.controller.btUpdateInProgress);
    EXPECT_EQ(link.controller.btStep, 0);
    EXPECT_EQ(link.controller.bluetoothCursor(), 1000u);
    ASSERT_EQ(link.boxes().size(), 1u);
    EXPECT_EQ(link.boxes()[0].title, "Tova Info");
    EXPECT_EQ(link.boxes()[0].icon, MessageIcon::Info);
    EXPECT_EQ(link.boxes()[0].text, kSuccess);
    const juce::StringArray expected{"bluetoothUpdateStarted",
                                     "bluetoothLine Starting Bluetooth firmware update ...",
                                     "bluetoothStatus " + kSuccess, "box Tova Info", "bluetoothUpdateEnded"};
    EXPECT_EQ(link.host.events, expected);
    const std::vector<std::pair<int, int>> progress{{512, 1000}, {1000, 1000}};
    EXPECT_EQ(link.host.bluetoothProgressSteps, progress);
    // The chip runs the new image.
    EXPECT_NEAR(link.keyboard().bluetooth()->state().firmwareVersion, 1.4f, 0.001f);

    // Another acknowledge afterwards drives nothing.
    const int after = link.controller.requestCount();
    link.sims->sendFromKeyboard(0, {{0xF0, 0x00, 0x20, 0x63, 0x0F, 4, 0x51, 0x00, 0xF7}});
    link.settle();
    EXPECT_EQ(link.controller.requestCount(), after);
    EXPECT_EQ(link.boxes().size(), 1u);
}

TEST(BluetoothUpdate, ProgressEvery512BytesOnALargeImage)
{
    AirLink link;
    ASSERT_EQ(link.controller.startBluetoothUpdate(firmware::makeBluetoothImage(1.3f, 2048 + 64)), 0);
    link.settle();
    const std::vector<std::pair<int, int>> progress{
        {512, 2112}, {1024, 2112}, {1536, 2112}, {2048, 2112}, {2112, 2112}};
    EXPECT_EQ(link.host.bluetoothProgressSteps, progress);
    ASSERT_EQ(link.boxes().size(), 1u);
    EXPECT_EQ(link.boxes()[0].text, kSuccess);
}

// The keyboard refuses a step: the update ends there with that status's text.
TEST(BluetoothUpdate, EachFailureStatusEndsTheUpdateWithItsText)
{
    struct Case
    {
        const char* fault; // step 1 start, 2-6 the five blocks, 7 the finish
        int status;
        int requestsSent;
    };
    const Case cases[] = {
        {"bterror=1/7", 7, 1},   {"bterror=2/2", 2, 2}, {"bterror=3/3", 3, 3}, {"bterror=6/12", 12, 6},
        {"bterror=7/12", 12, 7}, {"bterror=2/5", 5, 2}, {"bterror=1/1", 1, 1}, {"bterror=4/6", 6, 4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fault);
        AirLink link(juce::String("Tova Air 25 USB,btfw=1.2," + juce::String(c.fault)).toRawUTF8());
        const int before = link.controller.requestCount();
        ASSERT_EQ(link.controller.startBluetoothUpdate(firmware::makeBluetoothImage(1.4f, 320)), 0);
        link.settle();
        EXPECT_EQ(link.controller.requestCount() - before, c.requestsSent);
        EXPECT_FALSE(link.controller.btUpdateInProgress);
        ASSERT_EQ(link.boxes().size(), 1u);
        EXPECT_EQ(link.boxes()[0].text, failureText(c.status));
        EXPECT_TRUE(link.host.events.contains("bluetoothStatus ERROR WHILE UPGRADING BLUETOOTH IC"));
        EXPECT_EQ(link.host.events[link.host.events.size() - 1], "bluetoothUpdateEnded");
        // The time-out left armed by the refusal finds nothing running.
        link.ticks(4);
        EXPECT_EQ(link.boxes().size(), 1u);
    }
    EXPECT_TRUE(failureText(7).contains("Error while programming Bluetooth chipset"));
}

// A lost acknowledge: the step times out after three ticks and the failure is reported.
TEST(BluetoothUpdate, AStepThatTimesOutIsReported)
{
    for (const char* fault : {"btdrop=1", "btdrop=3", "btdrop=7"})
    {
        SCOPED_TRACE(fault);
        AirLink link((juce::String("Tova Air 37 USB,") + fault).toRawUTF8());
        ASSERT_EQ(link.controller.startBluetoothUpdate(firmware::makeBluetoothImage(1.4f, 320)), 0);
        link.settle();
        EXPECT_TRUE(link.controller.btUpdateInProgress);
        EXPECT_TRUE(link.boxes().empty());
        link.ticks(2);
        EXPECT_TRUE(link.boxes().empty());
        link.ticks(1);
        EXPECT_FALSE(link.controller.btUpdateInProgress);
        EXPECT_TRUE(link.controller.btTimedOut);
        ASSERT_EQ(link.boxes().size(), 1u);
        EXPECT_EQ(link.boxes()[0].text, failureText(code(LinkCode::NoAnswer)));
    }
}

TEST(BluetoothUpdate, UnpluggingDuringTheUpdateIsReportedAsItsResult)
{
    AirLink link("Tova Air 37 USB,btunplug=2");
    ASSERT_EQ(link.controller.startBluetoothUpdate(firmware::makeBluetoothImage(1.4f, 1024)), 0);
    link.settle();
    EXPECT_TRUE(link.boxes().empty());
    link.ticks(2); // the next keyboard scan finds it gone
    EXPECT_FALSE(link.controller.btUpdateInProgress);
    EXPECT_FALSE(link.controller.isKeyboardConnected());
    ASSERT_EQ(link.boxes().size(), 1u);
    EXPECT_EQ(link.boxes()[0].text, failureText(code(LinkCode::NotFound)));
    link.ticks(4); // no second report from the time-out
    EXPECT_EQ(link.boxes().size(), 1u);
}

// An acknowledge held back until its step timed out is ignored: nothing more is sent and the
// failure stays the one report.
TEST(BluetoothUpdate, LateAcknowledgesAreIgnored)
{
    AirLink link("Tova Air 37 USB", Link::Delivery::Manual);
    ASSERT_EQ(link.controller.startBluetoothUpdate(firmware::makeBluetoothImage(1.4f, 320)), 0);
    link.sims->deliverPending();
    link.controller.dispatchIncoming(); // start acknowledged: the first block goes out
    EXPECT_EQ(commandOf(link.controller.lastRequest), 0x12);
    for (int i = 0; i < 3; ++i)
        link.controller.tick();
    ASSERT_EQ(link.boxes().size(), 1u);
    EXPECT_EQ(link.boxes()[0].text, failureText(code(LinkCode::NoAnswer)));

    const int sent = link.controller.requestCount();
    link.settle(); // the block's acknowledge, late
    EXPECT_EQ(link.controller.requestCount(), sent);
    EXPECT_EQ(link.boxes().size(), 1u);
    EXPECT_EQ(link.controller.btStep, 0);
}

TEST(BluetoothUpdate, RefusalsLeaveNothingRunning)
{
    struct Case
    {
        const char* keyboard;
        int size;
        int code;
    };
    const Case cases[] = {
        {"Tova37", 256, code(LinkCode::BluetoothNotFound)},
        {"Tova Air 37 USB", 0, code(LinkCode::UnknownCommand)},
        {"Tova Air 37 USB", 262145, code(LinkCode::UnknownCommand)},
        {"Tova Air 25 USB,bl=1.5", 256, 8}, // that boot loader has no Bluetooth start command
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.keyboard);
        Link link({c.keyboard});
        link.identify();
        juce::MemoryBlock image(size_t(c.size), true);
        EXPECT_EQ(link.controller.startBluetoothUpdate(image), c.code);
        EXPECT_FALSE(link.controller.btUpdateInProgress);
        EXPECT_EQ(link.controller.btStep, 0);
        EXPECT_TRUE(link.host.messageBoxes.empty());
    }

    Link none({"Tova Air 37 USB"}); // plugged in but not identified yet
    EXPECT_EQ(none.controller.startBluetoothUpdate(firmware::makeBluetoothImage(1.4f)),
              code(LinkCode::NotFound));
    EXPECT_FALSE(none.controller.btUpdateInProgress);
}

} // namespace tova::test
