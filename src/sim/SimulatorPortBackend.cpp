/*
 * A MIDI port backend whose ports are simulated keyboards held in memory. A message sent on an
 * output port goes to State::send, which hands it to the KeyboardSimulator and routes the replies
 * according to the delivery mode: straight to the input callbacks, queued until deliverPending, or
 * scheduled on a TimedDelivery after the keyboard's latency. Each port records the keyboard's
 * generation when it opens; unplugging and restarting raise the generation, so older ports fall
 * silent. The backend and every open port share one State through a shared_ptr, and all access
 * goes through its recursive mutex.
 */
#include "sim/SimulatorPortBackend.h"

#include "sim/TimedDelivery.h"

#include <algorithm>
#include <mutex>

namespace tova::sim
{

namespace
{

// The slot's address identifies its port in a keyboard's inputs list, both for removal and for the
// still-open check during delivery.
struct InputSlot
{
    MidiMessageCallback callback;
};

struct SimKeyboard
{
    std::unique_ptr<KeyboardSimulator> sim;
    int generation = 0; // bumped at every unplug and restart: ports opened before it stay silent
    int flushing = -1;  // the generation before a restart: its replies already sent still arrive
    std::vector<std::pair<InputSlot*, int>> inputs; // open input ports and the generation they opened
};

juce::MidiMessage toMidiMessage(const std::vector<uint8_t>& bytes)
{
    return juce::MidiMessage(bytes.data(), int(bytes.size()));
}

} // namespace

// Everything lives under one recursive lock: an input callback may send the next request from
// inside a delivery, and a keyboard that unplugs itself does so inside send().
struct SimulatorPortBackend::State
{
    explicit State(Delivery d) : delivery(d) {}

    struct Pending
    {
        int keyboard;
        int generation;
        std::vector<uint8_t> bytes;
    };

    mutable std::recursive_mutex mutex;
    const Delivery delivery;
    std::vector<std::unique_ptr<SimKeyboard>> keyboards;
    std::vector<Pending> pending;         // Manual
    std::unique_ptr<TimedDelivery> timer; // Timed
    std::weak_ptr<State> self;

    // Port indexes count only plugged-in keyboards, in the order inputNames lists them; with
    // keyboard 0 unplugged, port 0 is keyboard 1 and port 1 is keyboard 2.
    int keyboardAtPort(int portIndex) const
    {
        for (int k = 0, seen = 0; k < int(keyboards.size()); ++k)
            if (keyboards[size_t(k)]->sim->isPluggedIn() && seen++ == portIndex)
                return k;
        return -1;
    }

    bool isLive(int k, int generation) const
    {
        const auto& kb = *keyboards[size_t(k)];
        return kb.generation == generation && kb.sim->isPluggedIn();
    }

    // Replies the keyboard sent before it restarted were on their way: they still reach the ports
    // they were sent to.
    bool isDeliverable(int k, int generation) const
    {
        const auto& kb = *keyboards[size_t(k)];
        // The flushing generation counts only while the keyboard stays plugged in; an unplug
        // resets flushing to -1.
        return isLive(k, generation) || (kb.flushing == generation && kb.sim->isPluggedIn());
    }

    void deliverNow(int k, int generation, const std::vector<uint8_t>& bytes)
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        if (!isDeliverable(k, generation))
            return;
        const auto message = toMidiMessage(bytes);
        const auto inputs = keyboards[size_t(k)]->inputs; // a callback may close its own port
        for (const auto& [slot, opened] : inputs)
        {
            // Checked against the current list, because an earlier callback in this loop may have
            // closed a port.
            const auto& now = keyboards[size_t(k)]->inputs;
            const bool stillOpen =
                std::find(now.begin(), now.end(), std::make_pair(slot, opened)) != now.end();
            // Only ports opened in the message's own generation receive it, so replies flushed
            // after a restart reach the old ports but not ports opened under the new name.
            if (stillOpen && opened == generation && slot->callback)
                slot->callback(message);
        }
    }

    void route(int k, const Messages& messages)
    {
        if (messages.empty())
            return;
        // The generation is fixed now, so a queued or timed message is dropped if an unplug or a
        // second restart happens before it is delivered.
        const int generation = keyboards[size_t(k)]->generation;
        switch (delivery)
        {
        case Delivery::Immediate:
            for (const auto& m : messages)
                deliverNow(k, generation, m);
            break;
        case Delivery::Manual:
            for (const auto& m : messages)
                pending.push_back({k, generation, m});
            break;
        case Delivery::Timed:
        {
            if (!timer) // the backend is going away
                break;
            // All messages from one call share one due time, the keyboard's configured latency
            // from now.
            const auto due = TimedDelivery::Clock::now() +
                             std::chrono::milliseconds(keyboards[size_t(k)]->sim->config().latencyMs);
            for (const auto& m : messages)
                timer->schedule(due,
                                [weak = self, k, generation, m]
                                {
                                    if (auto s = weak.lock())
                                        s->deliverNow(k, generation, m);
                                });
            break;
        }
        }
    }

    void send(int k, int generation, const juce::MidiMessage& message)
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        // A port opened before an unplug or restart sends into nothing.
        if (!isLive(k, generation))
            return;
        const auto* raw = message.getRawData();
        const std::vector<uint8_t> bytes(raw, raw + message.getRawDataSize());
        // The replies are routed under the current generation before the restart is noticed, so
        // the answer to a restart request goes out in the old generation and is delivered as
        // flushing.
        route(k, keyboards[size_t(k)]->sim->receive(bytes));
        if (keyboards[size_t(k)]->sim->takeRestart())
            keyboardRestarted(k);
    }

    // The keyboard re-enumerated under another name: its open ports go silent, the list shows the
    // new name at once.
    void keyboardRestarted(int k)
    {
        auto& kb = *keyboards[size_t(k)];
        // Keeps the old generation deliverable for replies already routed and moves open ports and
        // new opens to the next one.
        kb.flushing = kb.generation++;
    }

    void keyboardUnplugged(int k)
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        // An unplug ends any flushing and removes the keyboard's queued Manual messages; timed
        // messages are dropped at delivery by the generation check.
        keyboards[size_t(k)]->flushing = -1;
        ++keyboards[size_t(k)]->generation;
        pending.erase(
            std::remove_if(pending.begin(), pending.end(), [k](const Pending& p) { return p.keyboard == k; }),
            pending.end());
    }
};

namespace
{

class SimInputPort : public MidiInputPort
{
public:
    SimInputPort(std::shared_ptr<SimulatorPortBackend::State> s, int k, MidiMessageCallback callback)
        : state(std::move(s)), keyboard(k)
    {
        slot.callback = std::move(callback);
    }

    // Called by openInput while the lock is held.
    void attach(int generation) { state->keyboards[size_t(keyboard)]->inputs.push_back({&slot, generation}); }

    ~SimInputPort() override
    {
        // Taking the lock waits out a delivery in progress on another thread.
        std::lock_guard<std::recursive_mutex> lock(state->mutex);
        auto& inputs = state->keyboards[size_t(keyboard)]->inputs;
        inputs.erase(
            std::remove_if(inputs.begin(), inputs.end(), [this](const auto& p) { return p.first == &slot; }),
            inputs.end());
    }

private:
    std::shared_ptr<SimulatorPortBackend::State> state;
    int keyboard;
    InputSlot slot;
};

class SimOutputPort : public MidiOutputPort
{
public:
    SimOutputPort(std::shared_ptr<SimulatorPortBackend::State> s, int k, int g)
        : state(std::move(s)), keyboard(k), generation(g)
    {
    }
    void send(const juce::MidiMessage& message) override { state->send(keyboard, generation, message); }

private:
    std::shared_ptr<SimulatorPortBackend::State> state;
    int keyboard;
    int generation;
};

} // namespace

SimulatorPortBackend::SimulatorPortBackend(Delivery delivery) : state(std::make_shared<State>(delivery))
{
    // The weak self-pointer lets timed tasks reach State without owning it.
    state->self = state;
    if (delivery == Delivery::Timed)
        state->timer = std::make_unique<TimedDelivery>();
}

// Once the timer has been moved out, route sees a null timer and schedules nothing more, even from
// a callback running during teardown.
SimulatorPortBackend::~SimulatorPortBackend()
{
    // Stop the delivery thread before the keyboards go; open ports keep the state alive.
    std::unique_ptr<TimedDelivery> timer;
    {
        std::lock_guard<std::recursive_mutex> lock(state->mutex);
        timer = std::move(state->timer);
    }
    timer.reset();
}

KeyboardSimulator& SimulatorPortBackend::addKeyboard(SimConfig config)
{
    std::lock_guard<std::recursive_mutex> lock(state->mutex);
    auto kb = std::make_unique<SimKeyboard>();
    kb->sim = std::make_unique<KeyboardSimulator>(std::move(config));
    const int k = int(state->keyboards.size());
    // The index is stable because keyboards are only ever appended; the callback runs inside the
    // simulator, under the lock its caller already holds.
    kb->sim->onUnplug = [s = state.get(), k] { s->keyboardUnplugged(k); };
    state->keyboards.push_back(std::move(kb));
    return *state->keyboards.back()->sim;
}

KeyboardSimulator& SimulatorPortBackend::keyboard(int i)
{
    std::lock_guard<std::recursive_mutex> lock(state->mutex);
    return *state->keyboards.at(size_t(i))->sim;
}

int SimulatorPortBackend::keyboardCount() const
{
    std::lock_guard<std::recursive_mutex> lock(state->mutex);
    return int(state->keyboards.size());
}

void SimulatorPortBackend::unplug(int i)
{
    std::lock_guard<std::recursive_mutex> lock(state->mutex);
    state->keyboards.at(size_t(i))->sim->unplug();
}

void SimulatorPortBackend::replug(int i)
{
    std::lock_guard<std::recursive_mutex> lock(state->mutex);
    state->keyboards.at(size_t(i))->sim->replug();
}

int SimulatorPortBackend::deliverPending()
{
    std::lock_guard<std::recursive_mutex> lock(state->mutex);
    std::vector<State::Pending> batch;
    batch.swap(state->pending); // what the callbacks cause waits for the next call
    int delivered = 0;
    for (const auto& p : batch)
        if (state->isDeliverable(p.keyboard, p.generation))
        {
            state->deliverNow(p.keyboard, p.generation, p.bytes);
            ++delivered;
        }
    return delivered;
}

int SimulatorPortBackend::pendingCount() const
{
    std::lock_guard<std::recursive_mutex> lock(state->mutex);
    return int(state->pending.size());
}

int SimulatorPortBackend::releaseLate(int i)
{
    std::lock_guard<std::recursive_mutex> lock(state->mutex);
    auto late = state->keyboards.at(size_t(i))->sim->releaseLate();
    // Dropped if the keyboard is unplugged, but the count of released messages is still returned.
    sendFromKeyboard(i, late);
    return int(late.size());
}

void SimulatorPortBackend::sendFromKeyboard(int i, const std::vector<std::vector<uint8_t>>& messages)
{
    std::lock_guard<std::recursive_mutex> lock(state->mutex);
    if (state->keyboards.at(size_t(i))->sim->isPluggedIn())
        state->route(i, messages);
}

void SimulatorPortBackend::play(int i, int controlCode, int value)
{
    std::lock_guard<std::recursive_mutex> lock(state->mutex);
    sendFromKeyboard(i, state->keyboards.at(size_t(i))->sim->play(controlCode, value));
}

void SimulatorPortBackend::release(int i, int controlCode)
{
    std::lock_guard<std::recursive_mutex> lock(state->mutex);
    sendFromKeyboard(i, state->keyboards.at(size_t(i))->sim->release(controlCode));
}

juce::StringArray SimulatorPortBackend::inputNames()
{
    std::lock_guard<std::recursive_mutex> lock(state->mutex);
    juce::StringArray names;
    for (const auto& kb : state->keyboards)
        if (kb->sim->isPluggedIn())
            names.add(kb->sim->portName());
    return names;
}

// The same list as the inputs, so one index names the same keyboard for both directions.
juce::StringArray SimulatorPortBackend::outputNames()
{
    return inputNames();
}

std::unique_ptr<MidiInputPort> SimulatorPortBackend::openInput(int index, MidiMessageCallback callback)
{
    std::lock_guard<std::recursive_mutex> lock(state->mutex);
    const int k = state->keyboardAtPort(index);
    // An index beyond the plugged-in keyboards gives no port.
    if (k < 0)
        return nullptr;
    auto port = std::make_unique<SimInputPort>(state, k, std::move(callback));
    port->attach(state->keyboards[size_t(k)]->generation);
    return port;
}

std::unique_ptr<MidiOutputPort> SimulatorPortBackend::openOutput(int index)
{
    std::lock_guard<std::recursive_mutex> lock(state->mutex);
    const int k = state->keyboardAtPort(index);
    if (k < 0)
        return nullptr;
    return std::make_unique<SimOutputPort>(state, k, state->keyboards[size_t(k)]->generation);
}

} // namespace tova::sim
