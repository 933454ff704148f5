// Simulated keyboards as port pairs: listing, delivery modes, unplugging and faults seen through
// the ports the controller opens.
#include "sim/SimulatorPortBackend.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace tova::sim
{
namespace
{

using Bytes = std::vector<uint8_t>;
using Delivery = SimulatorPortBackend::Delivery;

// The request the tests send. Each reply checked below is 30 bytes long, and byte 5 of a reply
// equals the answering keyboard's deviceByte(), which is how a test tells which keyboard answered.
const Bytes kIdentify{0xF0, 0x00, 0x20, 0x63, 0x0F, 0x00, 0x00, 0xF7};

// Wraps raw bytes for MidiOutputPort::send. The juce constructor takes an int length, so the size
// is narrowed.
juce::MidiMessage midi(const Bytes& b)
{
    return juce::MidiMessage(b.data(), int(b.size()));
}

// Sets only the port name and latency. Latency defaults to 0 and only the Timed test passes 1 ms.
SimConfig named(const char* portName, int latencyMs = 0)
{
    SimConfig c;
    c.portName = portName;
    c.latencyMs = latencyMs;
    return c;
}

// What arrives on an input port, from whichever thread delivers it.
struct Received
{
    // One mutex guards both vectors because Timed delivery calls the callback from the backend's
    // own thread while the test reads.
    std::mutex lock;
    std::condition_variable changed;
    std::vector<Bytes> messages;
    // Holds the thread id of each delivery, in the same order as messages, so a test can tell a
    // reply delivered inside send() from one delivered by another thread.
    std::vector<std::thread::id> threads;

    // The callback captures this, so a Received must outlive every port opened with it. Each call
    // appends under the lock and wakes any waitFor.
    MidiMessageCallback callback()
    {
        return [this](const juce::MidiMessage& m)
        {
            std::lock_guard<std::mutex> guard(lock);
            messages.emplace_back(m.getRawData(), m.getRawData() + m.getRawDataSize());
            threads.push_back(std::this_thread::get_id());
            changed.notify_all();
        };
    }
    size_t count()
    {
        std::lock_guard<std::mutex> guard(lock);
        return messages.size();
    }
    bool waitFor(size_t n) // bounded: a delivery thread that never delivers fails the test
    {
        std::unique_lock<std::mutex> guard(lock);
        // The predicate guards against spurious wakeups. The call returns false if fewer than n
        // messages have arrived after 5 seconds.
        return changed.wait_for(guard, std::chrono::seconds(5), [&] { return messages.size() >= n; });
    }
};

struct OpenPair
{
    std::unique_ptr<MidiInputPort> in;
    std::unique_ptr<MidiOutputPort> out;
};

// Opens both directions on the same port index. EXPECT_NE records a null port without stopping the
// test.
OpenPair open(SimulatorPortBackend& b, int port, Received& r)
{
    OpenPair p{b.openInput(port, r.callback()), b.openOutput(port)};
    EXPECT_NE(p.in, nullptr);
    EXPECT_NE(p.out, nullptr);
    return p;
}

TEST(SimulatorPortBackend, ListsPluggedKeyboardsInTheOrderAdded)
{
    SimulatorPortBackend b;
    b.addKeyboard(named("Tova37"));
    b.addKeyboard(named("Tova Air 25 BLE"));
    b.addKeyboard(named("Tova25"));
    EXPECT_EQ(b.backendName(), "simulator");
    EXPECT_EQ(b.inputNames(), juce::StringArray({"Tova37", "Tova Air 25 BLE", "Tova25"}));
    EXPECT_EQ(b.outputNames(), b.inputNames());

    // Unplugging keyboard 1 closes up the port indices, so later keyboards shift down by one.
    b.unplug(1);
    EXPECT_EQ(b.inputNames(), juce::StringArray({"Tova37", "Tova25"}));
    EXPECT_EQ(b.outputNames(), b.inputNames());
    // keyboardCount() counts every keyboard added, plugged in or not.
    EXPECT_EQ(b.keyboardCount(), 3);
    // Port 1 is now the third keyboard.
    Received r;
    auto p = open(b, 1, r);
    p.out->send(midi(kIdentify));
    ASSERT_EQ(r.count(), 1u);
    // keyboard() is indexed by the order of adding, so keyboard 2's device byte in the reply shows
    // that port 1 reached it.
    EXPECT_EQ(r.messages[0][5], b.keyboard(2).deviceByte());
    // With two keyboards plugged in, port 2 is out of range and both opens return null.
    EXPECT_EQ(b.openInput(2, r.callback()), nullptr);
    EXPECT_EQ(b.openOutput(2), nullptr);

    // replug() takes the keyboard index, and the keyboard returns to its original place in the
    // list.
    b.replug(1);
    EXPECT_EQ(b.inputNames(), juce::StringArray({"Tova37", "Tova Air 25 BLE", "Tova25"}));
}

TEST(SimulatorPortBackend, ImmediateDeliveryAnswersInsideSendOnlyToThatKeyboardsInput)
{
    // With no Delivery argument the backend answers inside send(), as the thread check below
    // shows.
    SimulatorPortBackend b;
    b.addKeyboard(named("Tova37"));
    b.addKeyboard(named("Tova25"));
    Received first, second;
    auto p0 = open(b, 0, first);
    auto p1 = open(b, 1, second);
    p1.out->send(midi(kIdentify));
    EXPECT_EQ(first.count(), 0u);
    ASSERT_EQ(second.count(), 1u);
    EXPECT_EQ(second.messages[0].size(), 30u);
    EXPECT_EQ(second.threads[0], std::this_thread::get_id());
    // requestLog gains one entry per request the keyboard took.
    EXPECT_EQ(b.keyboard(1).requestLog.size(), 1u);

    // A closed input hears nothing more.
    p1.in.reset();
    p1.out->send(midi(kIdentify));
    EXPECT_EQ(second.count(), 1u);
}

TEST(SimulatorPortBackend, ManualDeliveryWaitsAndUnpluggingLosesWhatWaits)
{
    // In Manual mode, replies queue until deliverPending(), which returns how many it delivered
    // and empties the queue.
    SimulatorPortBackend b(Delivery::Manual);
    b.addKeyboard(named("Tova37"));
    Received r;
    auto p = open(b, 0, r);
    p.out->send(midi(kIdentify));
    p.out->send(midi(kIdentify));
    EXPECT_EQ(r.count(), 0u);
    EXPECT_EQ(b.pendingCount(), 2);
    EXPECT_EQ(b.deliverPending(), 2);
    EXPECT_EQ(r.count(), 2u);
    EXPECT_EQ(b.deliverPending(), 0);

    p.out->send(midi(kIdentify));
    // Unplugging drops the reply still queued for this keyboard.
    b.unplug(0);
    EXPECT_EQ(b.pendingCount(), 0);
    EXPECT_EQ(b.deliverPending(), 0);
    EXPECT_EQ(r.count(), 2u);
}

TEST(SimulatorPortBackend, PortsOpenedBeforeAnUnplugStaySilentAfterTheReplug)
{
    SimulatorPortBackend b;
    // addKeyboard returns a reference to the simulated keyboard, which the test uses to set faults
    // and read its log.
    auto& kbd = b.addKeyboard(named("Tova37"));
    Received stale, fresh;
    auto old = open(b, 0, stale);
    kbd.faults.unplugAfterRequests = 1; // the keyboard goes as this request arrives
    old.out->send(midi(kIdentify));
    // An unplug caused by a fault empties both name lists, just as unplug() does.
    EXPECT_FALSE(kbd.isPluggedIn());
    EXPECT_TRUE(b.inputNames().isEmpty());
    EXPECT_TRUE(b.outputNames().isEmpty());

    b.replug(0);
    old.out->send(midi(kIdentify));
    EXPECT_EQ(stale.count(), 0u);
    EXPECT_EQ(kbd.requestLog.size(), 1u); // the stale output never reached it

    // Ports opened after the replug reach the keyboard again.
    auto now = open(b, 0, fresh);
    now.out->send(midi(kIdentify));
    EXPECT_EQ(fresh.count(), 1u);
    EXPECT_EQ(stale.count(), 0u);
}

TEST(SimulatorPortBackend, LateRepliesAreDeliveredWhenReleased)
{
    SimulatorPortBackend b;
    auto& kbd = b.addKeyboard(named("Tova25"));
    Received r;
    auto p = open(b, 0, r);
    // The next reply is held back until releaseLate(0), which returns the number it released.
    kbd.faults.lateReplies = 1;
    p.out->send(midi(kIdentify));
    EXPECT_EQ(r.count(), 0u);
    EXPECT_EQ(b.releaseLate(0), 1);
    ASSERT_EQ(r.count(), 1u);
    EXPECT_EQ(r.messages[0].size(), 30u);
    EXPECT_EQ(b.releaseLate(0), 0);
}

TEST(SimulatorPortBackend, TimedDeliveryAnswersFromItsOwnThreadInOrder)
{
    // With 1 ms latency, replies come from the backend's own thread in the order they were queued.
    SimulatorPortBackend b(Delivery::Timed);
    auto& kbd = b.addKeyboard(named("Tova37", 1));
    Received r;
    auto p = open(b, 0, r);
    // The identify reply is sent twice.
    kbd.faults.duplicateReplies = 1;
    const Bytes note{0x90, 60, 100};
    p.out->send(midi(kIdentify));
    // Injects a message as if played on the keyboard. It is queued behind the reply and its
    // duplicate.
    b.sendFromKeyboard(0, {note});
    // Three messages are expected: the reply, its duplicate and the note.
    ASSERT_TRUE(r.waitFor(3));
    // The lock is held while reading because the delivery thread may still be running.
    std::lock_guard<std::mutex> guard(r.lock);
    EXPECT_EQ(r.messages[0].size(), 30u);
    EXPECT_EQ(r.messages[1], r.messages[0]);
    EXPECT_EQ(r.messages[2], note);
    EXPECT_NE(r.threads[0], std::this_thread::get_id());
}

} // namespace
} // namespace tova::sim
