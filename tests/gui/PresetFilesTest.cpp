// The device panel's "Save preset" and "Load preset" against simulated keyboards, with the file
// chooser answered by the test: a round trip between two keyboards of one kind, refused files that
// change nothing, and a load whose writes stop early.

#include "PanelTestSupport.h"
#include "core/AssignmentRecord.h"
#include "core/PresetFile.h"
#include "panels/AssignmentsClass.h"

namespace tova::test
{

namespace
{

using Kind = sim::RegisterKind;

// Answers the device panel's file chooser with one file (or a cancel) and remembers what it was
// asked for.
class AnsweringChooser : public PresetChooser
{
public:
    explicit AnsweringChooser(juce::File answer) : file(std::move(answer)) {}

    void choose(Purpose purpose, std::function<void(const juce::File&)> done) override
    {
        asked.push_back(purpose);
        done(file);
    }

    juce::File file;
    std::vector<Purpose> asked;
};

AnsweringChooser& answerWith(Window& w, const juce::File& file)
{
    auto chooser = std::make_unique<AnsweringChooser>(file);
    auto& ref = *chooser;
    w.device().presets.setChooser(std::move(chooser));
    return ref;
}

std::vector<std::vector<uint32_t>> bank(const sim::KeyboardSimulator& keyboard)
{
    std::vector<std::vector<uint32_t>> words;
    for (int r = 0; r < keyboard.registerCount(); ++r)
        words.push_back(keyboard.registerWords(r));
    return words;
}

// The registers (keyboard numbering) whose words differ, with both values, for a failure message.
juce::String bankDifferences(const sim::KeyboardSimulator& a, const sim::KeyboardSimulator& b)
{
    juce::StringArray lines;
    for (int r = 0; r < a.registerCount(); ++r)
        if (a.registerWords(r) != b.registerWords(r))
            lines.add(juce::String(r) + ": " + juce::String::toHexString(int(a.registerWords(r)[0])) + " / " +
                      juce::String::toHexString(int(b.registerWords(r)[0])));
    return lines.joinIntoString(", ");
}

// A keyboard far from its factory state: a key, a button, the MIDI options, a user curve.
void customise(sim::KeyboardSimulator& keyboard)
{
    const auto layout = sim::buildBankLayout(keyboard.model());
    for (size_t r = 0; r < layout.size(); ++r)
    {
        const auto& entry = layout[r];
        if (entry.kind == Kind::Assign && (entry.element == 3 || entry.element == keyboard.keyCount() + 1))
        {
            auto record = unpackAssignment(keyboard.registerWords(int(r)).data(), 2);
            record.channel = 5;
            record.curve = 1;
            const auto words = packAssignment(record);
            keyboard.setRegisterWords(int(r), {words[0], words[1]});
        }
        else if (entry.kind == Kind::UserCurve && entry.element == 2)
        {
            auto words = keyboard.registerWords(int(r));
            words[3] ^= 0x01010101u;
            keyboard.setRegisterWords(int(r), words);
        }
    }
    setKeyboardValue(keyboard, Kind::MidiConfig, 0x210); // channel pressure, first value from the note
}

// The last "Reg" value one character short.
juce::String withoutLastValueCharacter(const juce::String& text)
{
    const int end = text.lastIndexOf("\"/>");
    return text.substring(0, end - 1) + text.substring(end);
}

struct TempFolder
{
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
    juce::File folder = juce::File::createTempFile("presets");
};

} // namespace

// Saved from one keyboard and loaded into another of the same kind, the preset leaves the
// second keyboard's bank equal to the first's, and both file-name lines name the file.
TEST(PresetFiles, RoundTripBetweenTwoKeyboards)
{
    for (const char* model : {"Tova37", "Tova25,fw=2.0", "Tova Air 37 USB"})
    {
        SCOPED_TRACE(model);
        TempFolder temp;
        const auto file = temp.folder.getChildFile("MySetup.tvs");

        Window first{model};
        customise(first.keyboard());
        first.connect();
        auto& chooser = answerWith(first, file);
        click(first.device().savePresetButton);
        ASSERT_EQ(chooser.asked.size(), 1u);
        EXPECT_EQ(chooser.asked[0], PresetChooser::Purpose::save);
        EXPECT_TRUE(first.boxes.empty());
        ASSERT_TRUE(file.existsAsFile());
        EXPECT_EQ(first.device().presetFileNameLabel.getText(), "MySetup");

        Window second{model};
        second.connect();
        ASSERT_NE(bank(second.keyboard()), bank(first.keyboard()));
        answerWith(second, file);
        click(second.device().loadPresetButton);
        second.settle();
        EXPECT_TRUE(second.boxes.empty()) << second.boxes[0].title << ": " << second.boxes[0].text;
        EXPECT_EQ(bankDifferences(first.keyboard(), second.keyboard()), "");
        EXPECT_EQ(second.device().presetFileNameLabel.getText(), "MySetup");
    }
}

// Saving takes what the panels show, edits not yet written included.
TEST(PresetFiles, SaveTakesThePanelsUnsavedEdits)
{
    TempFolder temp;
    const auto file = temp.folder.getChildFile("Edited.tvs");
    Window w{"Tova37"};
    w.connect();
    auto& assignments = *w.content->getAssignmentsPanel();
    assignments.globalCurveToggle().setToggleState(false, juce::sendNotificationSync);
    assignments.selectControl(4, 4);
    assignments.curveList().setSelectedItemIndex(2, juce::sendNotificationSync);
    ASSERT_TRUE(assignments.isModified(4));

    answerWith(w, file);
    click(w.device().savePresetButton);
    ASSERT_TRUE(w.boxes.empty());
    const auto read = readPresetFile(file, w.controller.map(), w.controller.deviceByte);
    ASSERT_TRUE(read.ok()) << read.detail;
    const int reg = w.controller.map().assignRegister(4);
    bool found = false;
    for (const auto& r : read.contents.registers)
        if (r.index == reg)
        {
            found = true;
            EXPECT_EQ(unpackAssignment(r.words.data(), 2).curve, 2);
        }
    EXPECT_TRUE(found);
}

// A file refused by its checks changes no panel and writes nothing; a cancelled chooser does
// nothing at all.
TEST(PresetFiles, RefusedFilesChangeNothing)
{
    TempFolder temp;
    Window from25{"Tova25"};
    from25.connect();
    const auto other = temp.folder.getChildFile("From25.tvs");
    answerWith(from25, other);
    click(from25.device().savePresetButton);
    ASSERT_TRUE(other.existsAsFile());

    Window w{"Tova37"};
    w.connect();
    const auto saved = temp.folder.getChildFile("Good.tvs");
    answerWith(w, saved);
    click(w.device().savePresetButton);
    const auto good = saved.loadFileAsString();

    struct Case
    {
        const char* name;
        juce::String text;
        const char* message;
    };
    const Case cases[] = {
        {"NotXml", "this is no preset", "Preset file seems corrupted"},
        {"NoParams", "<?xml version=\"1.0\"?><Preset><Info/><Device prodId=\"1\"/></Preset>",
         "Preset file seems corrupted"},
        {"OtherKind", other.loadFileAsString(), "Preset file is not compatible with the connected device"},
        // The last register one character short: refused as a whole, the ones before it too.
        {"ShortValue", withoutLastValueCharacter(good),
         "Preset file is not compatible with the connected device"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto file = temp.folder.getChildFile(juce::String(c.name) + ".tvs");
        ASSERT_TRUE(file.replaceWithText(c.text));
        const auto before = bank(w.keyboard());
        const size_t requests = w.keyboard().requestLog.size();
        const auto table = w.content->getAssignmentsPanel()->table();
        w.device().presetFileNameLabel.setText("Previous", juce::dontSendNotification);
        w.boxes.clear();

        answerWith(w, file);
        click(w.device().loadPresetButton);
        w.settle();
        ASSERT_EQ(w.boxes.size(), 1u);
        EXPECT_EQ(w.boxes[0].title, "Preset error");
        EXPECT_EQ(w.boxes[0].text, c.message);
        EXPECT_EQ(w.keyboard().requestLog.size(), requests) << "nothing was sent";
        EXPECT_EQ(bank(w.keyboard()), before);
        EXPECT_EQ(w.content->getAssignmentsPanel()->table(), table);
        EXPECT_EQ(w.device().presetFileNameLabel.getText(), "Previous");
    }

    w.boxes.clear();
    const size_t requests = w.keyboard().requestLog.size();
    auto& cancelled = answerWith(w, juce::File());
    click(w.device().loadPresetButton);
    click(w.device().savePresetButton);
    EXPECT_EQ(cancelled.asked.size(), 2u);
    EXPECT_TRUE(w.boxes.empty());
    EXPECT_EQ(w.keyboard().requestLog.size(), requests);
}

// A save that cannot create its file says so and leaves no file behind.
TEST(PresetFiles, SaveThatCannotWriteIsReported)
{
    Window w{"Tova37"};
    w.connect();
    const auto file = juce::File::createTempFile("no-folder").getChildFile("MySetup.tvs");
    answerWith(w, file);
    click(w.device().savePresetButton);
    ASSERT_EQ(w.boxes.size(), 1u);
    EXPECT_EQ(w.boxes[0].title, "Preset error");
    EXPECT_EQ(w.boxes[0].text, "Cannot create preset file");
    EXPECT_FALSE(file.existsAsFile());
    EXPECT_EQ(w.device().presetFileNameLabel.getText(), "No preset file");
}

// A load whose writes stop says how many registers reached the keyboard, and the file-name line
// does not claim the file.
TEST(PresetFiles, LoadStoppedByTheKeyboardIsReported)
{
    TempFolder temp;
    const auto file = temp.folder.getChildFile("MySetup.tvs");
    Window first{"Tova37"};
    customise(first.keyboard());
    first.connect();
    answerWith(first, file);
    click(first.device().savePresetButton);
    const int total = int(first.controller.fullRegisterList().size());

    Window w{"Tova37"};
    w.connect();
    w.keyboard().faults.cleanRequests = 10;
    w.keyboard().faults.errorStatus = 3;
    answerWith(w, file);
    click(w.device().loadPresetButton);
    w.settle();

    ASSERT_FALSE(w.boxes.empty());
    const auto& last = w.boxes.back();
    EXPECT_EQ(last.title, "Preset error");
    EXPECT_EQ(last.text, "The preset was not fully loaded: 10 of " + juce::String(total) +
                             " registers were written to the keyboard");
    EXPECT_EQ(w.device().presetFileNameLabel.getText(), "No preset file");
    EXPECT_FALSE(w.device().presets.isLoadWriting());
    EXPECT_TRUE(w.device().loadPresetButton.isEnabled()) << "the buttons come back";
    // Registers the keyboard never got are read back: the panels show what it holds.
    auto& assignments = *w.content->getAssignmentsPanel();
    EXPECT_EQ(assignments.table()[3], defaultAssignment(3));
    EXPECT_FALSE(assignments.isModified(3));
}

} // namespace tova::test
