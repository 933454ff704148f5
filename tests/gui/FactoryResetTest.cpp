// "Reset to factory" against simulated keyboards: the reset command, the panels' views back to
// their defaults and the read-back, the keyboard's refusal, a lost reply, and the automatic reset
// of a keyboard whose firmware was just upgraded.

#include "PanelTestSupport.h"
#include "core/AssignmentRecord.h"
#include "panels/AssignmentsClass.h"
#include "panels/VelocityCurvesClass.h"

namespace tova::test
{

namespace
{

using Kind = sim::RegisterKind;

std::vector<std::vector<uint32_t>> bank(const sim::KeyboardSimulator& keyboard)
{
    std::vector<std::vector<uint32_t>> words;
    for (int r = 0; r < keyboard.registerCount(); ++r)
        words.push_back(keyboard.registerWords(r));
    return words;
}

// Key 2 on another channel and curve, and a timing away from its default.
void customise(sim::KeyboardSimulator& keyboard)
{
    const auto layout = sim::buildBankLayout(keyboard.model());
    for (size_t r = 0; r < layout.size(); ++r)
        if (layout[r].kind == Kind::Assign && layout[r].element == 2)
        {
            auto record = defaultAssignment(2);
            record.channel = 6;
            record.curve = 2;
            const auto words = packAssignment(record);
            keyboard.setRegisterWords(int(r), {words[0], words[1]});
        }
}

bool sentReset(const sim::KeyboardSimulator& keyboard, size_t from)
{
    for (size_t m = from; m < keyboard.requestLog.size(); ++m)
    {
        sim::SysexRequest request;
        if (sim::parseRequest(keyboard.requestLog[m], request) &&
            request.command == uint8_t(sysex::Command::Reset) && !request.payload.empty() &&
            request.payload[0] == sysex::kResetEverything)
            return true;
    }
    return false;
}

} // namespace

// The button resets the keyboard, puts the panels' views back and reads everything again.
TEST(FactoryReset, ButtonResetsKeyboardAndPanels)
{
    Window factory{"Tova37"};
    // Replies wait for the test, so the reset can be seen waiting for its answer.
    Window w{{"Tova37"}, Window::Delivery::Manual};
    customise(w.keyboard());
    w.connect();
    auto& d = w.device();
    auto& assignments = *w.content->getAssignmentsPanel();
    ASSERT_FALSE(assignments.globalChannelToggle().getToggleState());
    ASSERT_TRUE(d.resetButton.isEnabled());

    const size_t before = w.keyboard().requestLog.size();
    click(d.resetButton);
    EXPECT_TRUE(sentReset(w.keyboard(), before));
    EXPECT_TRUE(w.controller.resetInProgress);
    EXPECT_EQ(d.statusLabel.getText(), "Reseting to factory defaults ...");
    for (auto* button : {&d.resetButton, &d.loadPresetButton, &d.savePresetButton})
        EXPECT_FALSE(button->isEnabled()) << "while the keyboard resets";

    w.settle();
    EXPECT_TRUE(w.boxes.empty());
    EXPECT_FALSE(w.controller.resetInProgress);
    EXPECT_EQ(bank(w.keyboard()), bank(factory.keyboard()));
    EXPECT_TRUE(assignments.globalChannelToggle().getToggleState());
    EXPECT_TRUE(assignments.globalCurveToggle().getToggleState());
    EXPECT_EQ(assignments.table()[2], defaultAssignment(2)) << "read back";
    EXPECT_FALSE(assignments.isModified(2));
    // The read-back's end shows the curve the factory keys share.
    EXPECT_EQ(w.content->getCurvesPanel()->selectedSlot(), assignments.sharedKeyCurve().value_or(-1));
    for (auto* button : {&d.resetButton, &d.loadPresetButton, &d.savePresetButton})
        EXPECT_TRUE(button->isEnabled());
}

// A refusal is reported with the keyboard's error text; a lost reply is given six ticks and
// then nothing is shown. Either way the buttons come back and the keyboard is free again.
TEST(FactoryReset, RefusedOrUnansweredReset)
{
    {
        Window w{"Tova37"};
        w.connect();
        w.keyboard().faults.errorStatus = 3;
        click(w.device().resetButton);
        w.settle();
        ASSERT_EQ(w.boxes.size(), 1u);
        EXPECT_EQ(w.boxes[0].title, "Tova37 Error");
        EXPECT_EQ(w.boxes[0].text, "[Reset to factory defaults]\n\n" + sysex::errorText(3));
        EXPECT_FALSE(w.controller.resetInProgress);
        EXPECT_TRUE(w.device().resetButton.isEnabled());
    }
    {
        Window w{"Tova37"};
        w.connect();
        w.keyboard().faults.dropReplies = 1;
        click(w.device().resetButton);
        w.settle();
        w.ticks(kFactoryResetReplyTicks - 1);
        EXPECT_TRUE(w.controller.resetInProgress) << "still waiting";
        EXPECT_FALSE(w.device().resetButton.isEnabled());
        w.ticks(1);
        EXPECT_FALSE(w.controller.resetInProgress);
        EXPECT_FALSE(w.controller.isBusy());
        EXPECT_TRUE(w.boxes.empty());
        EXPECT_TRUE(w.device().resetButton.isEnabled());
    }
}

// The first normal connection of the keyboard named under "devToResetFromFwUpgrade" resets it
// and removes the key; another keyboard is read as it is and leaves the key for the upgraded one.
TEST(FactoryReset, AutomaticAfterAFirmwareUpgrade)
{
    Window factory{"Tova37"};
    struct Case
    {
        bool serialMatches;
    };
    for (const auto& c : {Case{true}, Case{false}})
    {
        SCOPED_TRACE(c.serialMatches);
        Window w{"Tova37"};
        customise(w.keyboard());
        const auto customised = bank(w.keyboard());
        const juce::String serial =
            c.serialMatches ? w.keyboard().serial() : juce::String("0123456789ABCDEF01234567");
        w.main().getSettingsFile()->setValue("devToResetFromFwUpgrade", serial);

        const size_t before = w.keyboard().requestLog.size();
        w.connect();
        EXPECT_EQ(sentReset(w.keyboard(), before), c.serialMatches);
        EXPECT_EQ(bank(w.keyboard()), c.serialMatches ? bank(factory.keyboard()) : customised);
        EXPECT_EQ(w.main().getSettingsFile()->containsKey("devToResetFromFwUpgrade"), !c.serialMatches);
        EXPECT_EQ(w.main().resetSerial(), c.serialMatches ? juce::String("NoSerial") : serial);
        // Either way the panels show what the keyboard holds.
        auto& assignments = *w.content->getAssignmentsPanel();
        EXPECT_EQ(assignments.table()[2].channel, c.serialMatches ? 0 : 6);
        EXPECT_TRUE(w.boxes.empty());
        EXPECT_FALSE(w.controller.isBusy());
    }
}

} // namespace tova::test
