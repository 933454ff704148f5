/*
 * Checks how a composite backend merges the port lists of its parts and routes an index to one of
 * them. The backends are joined in the order they were added, and an empty backend adds nothing.
 * An index is translated against the lists the composite last returned, not against the parts'
 * current lists, so nothing opens before the lists are read. The test backend here hands back
 * ports that record which backend and local index were asked for. The two helpers recover that
 * pair from whatever port the composite opens.
 */
#include "device/MidiPortBackend.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace tova;

namespace
{

// A backend whose lists the test sets, recording which local index each open asked for.
class ListBackend : public MidiPortBackend
{
public:
    // Holds the lists by value, so a test can change them later through the public fields and see
    // stale or refreshed translation.
    ListBackend(juce::String backend, juce::StringArray inputList, juce::StringArray outputList)
        : name(std::move(backend)), inputs(std::move(inputList)), outputs(std::move(outputList))
    {
    }

    juce::String backendName() const override { return name; }
    juce::StringArray inputNames() override { return inputs; }
    juce::StringArray outputNames() override { return outputs; }

    // Records the backend and local index so a test can see where the composite forwarded a global
    // index.
    struct Input : MidiInputPort
    {
        Input(ListBackend* backend, int at) : from(backend), index(at) {}
        ListBackend* from;
        int index;
    };
    struct Output : MidiOutputPort
    {
        Output(ListBackend* backend, int at) : from(backend), index(at) {}
        void send(const juce::MidiMessage&) override {}
        ListBackend* from;
        int index;
    };

    // Returns null out of range, so a bad translation shows up as a missing port rather than a
    // wrong one.
    std::unique_ptr<MidiInputPort> openInput(int index, MidiMessageCallback) override
    {
        if (index < 0 || index >= inputs.size())
            return nullptr;
        return std::make_unique<Input>(this, index);
    }
    std::unique_ptr<MidiOutputPort> openOutput(int index) override
    {
        if (index < 0 || index >= outputs.size())
            return nullptr;
        return std::make_unique<Output>(this, index);
    }

    juce::String name;
    juce::StringArray inputs, outputs;
};

struct Opened
{
    ListBackend* backend = nullptr;
    int index = -1;
};

// Returns an empty Opened, with a null backend and index -1, when the composite opens nothing or a
// port of another type. The port is closed again when the helper returns.
Opened openedInput(CompositePortBackend& all, int index)
{
    auto port = all.openInput(index, [](const juce::MidiMessage&) {});
    if (auto* input = dynamic_cast<ListBackend::Input*>(port.get()))
        return {input->from, input->index};
    return {};
}

Opened openedOutput(CompositePortBackend& all, int index)
{
    auto port = all.openOutput(index);
    if (auto* output = dynamic_cast<ListBackend::Output*>(port.get()))
        return {output->from, output->index};
    return {};
}

class CompositePortBackendTest : public ::testing::Test
{
protected:
    // Input and output counts differ within a backend, as they may on a real system.
    std::shared_ptr<ListBackend> os = std::make_shared<ListBackend>(
        "os", juce::StringArray{"Midi Through Port-0", "Tova37 MIDI 1"}, juce::StringArray{"Tova37 MIDI 1"});
    // Has no inputs or outputs, so the tests show that an empty part is kept but takes up no
    // indices.
    std::shared_ptr<ListBackend> simulator =
        std::make_shared<ListBackend>("simulator", juce::StringArray{}, juce::StringArray{});
    std::shared_ptr<ListBackend> bus =
        std::make_shared<ListBackend>("bus", juce::StringArray{"Tova Air 25 BLE", "ZAN BL"},
                                      juce::StringArray{"Tova Air 25 BLE", "ZAN BL"});
    CompositePortBackend all;

    // The order of these adds sets the concatenation order: os, then simulator, then bus.
    void SetUp() override
    {
        all.add(os);
        all.add(simulator);
        all.add(bus);
    }
};

} // namespace

TEST_F(CompositePortBackendTest, ConcatenatesListsInTheOrderBackendsWereAdded)
{
    EXPECT_EQ(all.inputNames(),
              (juce::StringArray{"Midi Through Port-0", "Tova37 MIDI 1", "Tova Air 25 BLE", "ZAN BL"}));
    EXPECT_EQ(all.outputNames(), (juce::StringArray{"Tova37 MIDI 1", "Tova Air 25 BLE", "ZAN BL"}));
    // The empty simulator still counts as a part.
    EXPECT_EQ(all.parts().size(), 3u);
    EXPECT_EQ(all.backendName(), "all");
}

TEST_F(CompositePortBackendTest, TranslatesAnIndexToItsBackendAndPosition)
{
    // Reading both lists first is needed, because translation uses the lists last returned.
    all.inputNames();
    all.outputNames();
    struct Case
    {
        bool input;
        int index;
        ListBackend* backend;
        int local;
    };
    // For example, input 2 skips the two os inputs and the empty simulator, which gives bus local
    // 0. Output 1 skips the single os output, which also gives bus local 0. Past the end or below
    // zero, nothing opens.
    const Case cases[] = {
        {true, 0, os.get(), 0},   {true, 1, os.get(), 1},  {true, 2, bus.get(), 0},  {true, 3, bus.get(), 1},
        {true, 4, nullptr, -1},   {true, -1, nullptr, -1}, {false, 0, os.get(), 0},  {false, 1, bus.get(), 0},
        {false, 2, bus.get(), 1}, {false, 3, nullptr, -1}, {false, -5, nullptr, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE((c.input ? "input " : "output ") + juce::String(c.index));
        const auto opened = c.input ? openedInput(all, c.index) : openedOutput(all, c.index);
        EXPECT_EQ(opened.backend, c.backend);
        EXPECT_EQ(opened.index, c.local);
    }
}

TEST_F(CompositePortBackendTest, AnIndexCountsInTheListsLastReturned)
{
    all.inputNames();
    // A port appears in the first backend after the caller listed: index 2 still means the bus's
    // first port, the one the caller saw there.
    os->inputs.add("Tova25 MIDI 1");
    // The composite still holds os with two inputs, so index 2 goes to bus 0 even though os now
    // has three.
    auto opened = openedInput(all, 2);
    EXPECT_EQ(opened.backend, bus.get());
    EXPECT_EQ(opened.index, 0);

    all.inputNames();
    // After relisting, os has three inputs, so index 2 becomes os local 2.
    opened = openedInput(all, 2);
    EXPECT_EQ(opened.backend, os.get());
    EXPECT_EQ(opened.index, 2);
}

TEST_F(CompositePortBackendTest, NothingOpensBeforeTheListsAreRead)
{
    EXPECT_EQ(openedInput(all, 0).backend, nullptr);
    EXPECT_EQ(openedOutput(all, 0).backend, nullptr);
    CompositePortBackend none;
    EXPECT_TRUE(none.inputNames().isEmpty());
    // A composite with no parts lists nothing and opens nothing.
    EXPECT_EQ(none.openOutput(0), nullptr);
}

TEST(SystemPortBackend, ListsTheSystemPortsAndOpensNothingOutsideThem)
{
    // Without a MIDI system (no sound devices at all) the lists are simply empty.
    auto system = makeSystemPortBackend();
    EXPECT_EQ(system->backendName(), "os");
    const auto inputs = system->inputNames();
    const auto outputs = system->outputNames();
    // An index equal to the count is one past the last port, and -1 is below the first; both must
    // fail however many ports the system has.
    EXPECT_EQ(system->openInput(inputs.size(), [](const juce::MidiMessage&) {}), nullptr);
    EXPECT_EQ(system->openInput(-1, [](const juce::MidiMessage&) {}), nullptr);
    EXPECT_EQ(system->openOutput(outputs.size()), nullptr);
    EXPECT_EQ(system->openOutput(-1), nullptr);
    EXPECT_EQ(system->inputNames(), inputs); // a stable order
}
