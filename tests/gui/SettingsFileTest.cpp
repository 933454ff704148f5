// The settings file is checked before the XML reader sees it: a file nested too deeply or too
// large is moved aside, and the window starts with defaults and says so once.

#include "PanelTestSupport.h"
#include "app/SettingsFileCheck.h"
#include "app/TovaPlusApplication.h"

namespace tova::test
{

namespace
{

// Builds an XML declaration, then depth opening <a> tags, then as many closing ones, so the
// nesting is exactly depth: nested(3) gives the declaration followed by "<a><a><a></a></a></a>",
// and nested(0) gives the declaration alone.
std::string nested(int depth)
{
    std::string text = "<?xml version=\"1.0\"?>\n";
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}

// Passes the string's own bytes and length, so a case can hold any text, including one larger than
// the byte limit.
SettingsFileCode scan(const std::string& text)
{
    return scanSettingsBytes(text.data(), text.size());
}

} // namespace

TEST(SettingsFile, ScanRefusesWhatTheParserCannotReadSafely)
{
    struct Case
    {
        const char* what;
        std::string text;
        SettingsFileCode code;
    };
    // A file in the form the program writes: a declaration, one PROPERTIES root and one VALUE
    // child inside it.
    const std::string saved = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
                              "  <VALUE name=\"devToResetFromFwUpgrade\" val=\"0123456789ABCDEF01234567\"/>\n"
                              "</PROPERTIES>\n";
    // The depth limit itself passes and one level more is refused. A run of '<' that never closes
    // counts as too deep rather than as merely unbalanced. Self-closing tags add no level, so 1000
    // siblings stay shallow. Text inside quotes, comments and CDATA is not counted as markup. A
    // processing instruction inside an element gets its own code. One byte over kMaxSettingsBytes
    // is refused even when every byte is a space.
    const Case cases[] = {
        {"a file the program saved", saved, SettingsFileCode::Ok},
        {"empty", "", SettingsFileCode::Ok},
        {"at the depth limit", nested(kMaxSettingsDepth), SettingsFileCode::Ok},
        {"one below it", nested(kMaxSettingsDepth + 1), SettingsFileCode::TooDeep},
        {"50,000 deep", nested(50000), SettingsFileCode::TooDeep},
        {"opened and never closed", std::string(100000, '<'), SettingsFileCode::TooDeep},
        {"self-closing siblings",
         "<r>" +
             []
             {
                 std::string s;
                 for (int i = 0; i < 1000; ++i)
                     s += "<v a=\"1\" />";
                 return s;
             }() +
             "</r>",
         SettingsFileCode::Ok},
        {"markup inside attribute values and comments",
         "<r a=\"<b><c>\" b='/>'><!-- <x><y><z> --><![CDATA[<p><q>]]></r>", SettingsFileCode::Ok},
        {"a processing instruction inside an element, on which the parser never returns",
         "<?xml version=\"1.0\"?><PROPERTIES><?x?> y</PROPERTIES>", SettingsFileCode::Instruction},
        {"larger than 1 MiB", std::string(size_t(kMaxSettingsBytes) + 1, ' '), SettingsFileCode::TooLarge},
    };
    // Streaming c.what names the case that failed.
    for (const auto& c : cases)
        EXPECT_EQ(scan(c.text), c.code) << c.what;
    // The saved file has depth 2, from PROPERTIES and VALUE, so the declaration adds no level.
    EXPECT_EQ(xmlElementDepth(saved.data(), saved.size(), 64), 2);
}

// The file that crashed the window at every start: it is moved aside, the window opens with
// defaults and says so once, and new settings are saved to a fresh file.
TEST(SettingsFile, DeepFileIsMovedAsideAndTheWindowStarts)
{
    juce::TemporaryFile file(".settings");
    // A depth of 50000 is far past kMaxSettingsDepth, so the check at start must refuse this file
    // before it is read.
    const auto deep = nested(50000);
    ASSERT_TRUE(file.getFile().replaceWithData(deep.data(), deep.size()));
    // The refused file is expected next to the original, under the original name with
    // kCorruptSettingsSuffix appended.
    const auto aside = file.getFile().getSiblingFile(file.getFile().getFileName() + kCorruptSettingsSuffix);

    MidiController controller;
    MainContent::Options options;
    options.controller = &controller;
    options.ports = std::make_shared<sim::SimulatorPortBackend>();
    // With detection off, only the message loop below runs; nothing is ticked.
    options.startDetection = false;
    options.settingsFile = file.getFile();
    // Declared outside both blocks so that the second start can show that no new box was added.
    std::vector<juce::String> boxes;
    {
        MainContent content(options);
        // The hook is set only after the constructor returns, so it can catch the warning only if
        // that warning arrives through the message queue drained below.
        content.messageBoxHook = [&](MessageIcon icon, const juce::String& title, const juce::String& text)
        {
            EXPECT_EQ(icon, MessageIcon::Warning);
            EXPECT_EQ(title, "Tova Info");
            boxes.push_back(text);
        };
        // Called with true, the dispatch returns false once nothing is pending, so this loop
        // empties the queue and then stops.
        while (juce::dispatchNextMessageOnSystemQueue(true))
        {
        }
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].contains(aside.getFullPathName())) << boxes[0];
        EXPECT_TRUE(aside.existsAsFile());
        // An equal size shows the file was moved as it was, not cut short or rewritten.
        EXPECT_EQ(aside.getSize(), juce::int64(deep.size())) << "the refused file is kept whole";

        // "NoSerial" is what the content reports when the settings hold no stored serial.
        EXPECT_EQ(content.resetSerial(), "NoSerial");
        content.storeResetSerial("0123456789ABCDEF01234567");
    }
    // Detaches the simulated ports from the controller once the content is gone, as the fixture's
    // destructor does, before the same options start a second window.
    controller.setPortBackend(nullptr);
    // The serial stored above went into a new file at the original path, and that file passes the
    // check.
    EXPECT_EQ(checkSettingsFile(file.getFile()).code, SettingsFileCode::Ok);
    EXPECT_TRUE(file.getFile().loadFileAsString().contains("0123456789ABCDEF01234567"));
    // TemporaryFile removes only its own file, so the sibling has to be deleted here.
    aside.deleteFile();

    // The next start finds a good file and says nothing.
    {
        MainContent content(options);
        content.messageBoxHook = [&](MessageIcon, const juce::String&, const juce::String& text)
        { boxes.push_back(text); };
        while (juce::dispatchNextMessageOnSystemQueue(true))
        {
        }
        // Still one box, the one from the first start: a good file raises no warning.
        EXPECT_EQ(boxes.size(), 1u);
        EXPECT_EQ(content.resetSerial(), "0123456789ABCDEF01234567");
    }
    controller.setPortBackend(nullptr);
}

TEST(SettingsFile, MissingFileIsFine)
{
    // getNonexistentChildFile picks a name that is not in use, so this file is surely absent.
    const auto check = checkSettingsFile(juce::File::getSpecialLocation(juce::File::tempDirectory)
                                             .getNonexistentChildFile("tova-missing", ".settings"));
    EXPECT_EQ(check.code, SettingsFileCode::Ok);
    // A missing file counts as openable and yields no message.
    EXPECT_TRUE(check.openable);
    EXPECT_TRUE(check.message.isEmpty());
}

// Smaller than the size the pages are laid out for, the emblem covers the Timings rows. The
// window's own limits, on a window of the same kind kept off the desktop.
TEST(MainWindow, CannotBeMadeSmallerThanThePages)
{
    using Main = TovaPlusApplication::MainWindow;
    // The last argument keeps the window off the desktop.
    juce::DocumentWindow window("Tova Rizi V2.5", juce::Colours::lightgrey, juce::DocumentWindow::allButtons,
                                false);
    window.setUsingNativeTitleBar(true);
    juce::Component content;
    // 980 by 680 is the size the pages are laid out for. The window is then sized around this
    // content, which it does not own.
    content.setSize(980, 680);
    window.setContentNonOwned(&content, true);
    window.setResizable(true, false);
    Main::limitSize(window);

    auto* limits = window.getConstrainer();
    ASSERT_NE(limits, nullptr);
    EXPECT_EQ(limits->getMinimumWidth(), Main::kMinimumWidth);
    EXPECT_EQ(limits->getMinimumHeight(), Main::kMinimumHeight);
    // The first request is smaller in both directions. The second is only one pixel too narrow but
    // tall, so the width has to be limited on its own.
    for (auto asked : {juce::Rectangle<int>{0, 0, 700, 480}, juce::Rectangle<int>{0, 0, 979, 1000}})
    {
        window.setBoundsConstrained(asked);
        EXPECT_GE(content.getWidth(), 980);
        EXPECT_GE(content.getHeight(), 680);
    }
    // The content width then equals the asked width of 1200, so the window adds no side border
    // here.
    window.setBoundsConstrained({0, 0, 1200, 800});
    EXPECT_EQ(content.getWidth(), 1200) << "larger stays possible";
    // The content is a local declared after the window and is destroyed first, so it is detached
    // here to keep the window from holding a pointer to it.
    window.clearContentComponent();
}

} // namespace tova::test
