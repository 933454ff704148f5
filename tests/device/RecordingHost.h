/*
 * Overrides each host callback so that a test can read afterwards what the controller did. Calls
 * whose order matters are appended as short strings to events. Plain counts, values and progress
 * steps go into their own fields. Register reads and writes arrive through the protected owner
 * hooks and are logged both as values and, in order, in ownerCalls. The reset serial and the XP
 * port selectors keep state that later calls read back.
 */
#pragma once

// The headless host with everything the controller told it recorded: counters, owner calls, and
// the shell calls in the order they came, for tests of the order of effects.

#include "device/HeadlessHost.h"

#include <optional>

namespace tova::test
{

class RecordingHost : public HeadlessHost
{
public:
    using HeadlessHost::HeadlessHost;

    // Each counter only ever rises, so a test compares it with the number of calls it expects.
    int refreshCount = 0, identifiedCount = 0, fullReadsFinished = 0, overlayHides = 0;
    std::vector<int> progress;
    std::vector<int> programmed; // firmware bytes sent, as the progress was shown
    std::vector<int> registersReceived;
    std::vector<std::pair<int, int>> writeResults; // register, code
    juce::StringArray ownerCalls;                  // "written R C", "received R", in order
    std::optional<int> resetStatus, assignmentsResetStatus;
    juce::String statusText;
    // Starts at the same value that clearResetSerial restores. A test can therefore tell a stored
    // serial from none.
    juce::String storedResetSerial{"NoSerial"};

    // The shell calls in the order they came ("refresh", "hide", "box TITLE", ...).
    juce::StringArray events;

    // Windows XP: the device panel's port selectors and the user's choice in them.
    juce::StringArray xpInputs, xpOutputs;
    // Indices into xpInputs and xpOutputs. Filling the selectors sets both back to 0, and a test
    // may change them to pick a port.
    int xpInput = 0, xpOutput = 0;

    void refreshConnectionState() override
    {
        ++refreshCount;
        events.add("refresh");
    }
    void markHelpPageNotLoaded() override { events.add("helpPageNotLoaded"); }
    // Only counted, not added to events, so an identification leaves events unchanged.
    void keyboardIdentified() override { ++identifiedCount; }
    void bootLoaderIdentified() override { events.add("bootLoaderIdentified"); }
    void showErasing() override { events.add("erasing"); }
    // Keeps only the bytes sent and ignores the total.
    void showProgrammingProgress(int bytesSent, int) override { programmed.push_back(bytesSent); }
    void pressFirmwareUpgradeButton() override { events.add("pressFirmwareUpgradeButton"); }
    void chooseDeviceType(const juce::String& serial) override { events.add("chooseDeviceType " + serial); }
    void fullReadFinished() override { ++fullReadsFinished; }
    void showTransferProgress(int position) override { progress.push_back(position); }
    void hideBusyOverlay() override
    {
        ++overlayHides;
        events.add("hide");
    }
    // Calls the base first, so the headless host still handles the box, and then logs only the
    // title.
    void showMessageBox(MessageIcon icon, const juce::String& title, const juce::String& text) override
    {
        HeadlessHost::showMessageBox(icon, title, text);
        events.add("box " + title);
    }
    // Keeps only the latest text; the timeout argument is ignored.
    void setStatusText(const juce::String& text, juce::uint32) override { statusText = text; }
    void enablePanels() override { events.add("enablePanels"); }
    void hideDoNotDisconnect() override { events.add("hideDoNotDisconnect"); }
    // The duration and the flag are ignored; only the line is logged.
    void bluetoothResultStatus(const juce::String& line, juce::uint32, bool) override
    {
        events.add("bluetoothStatus " + line);
    }
    void bluetoothUpdateEnded() override { events.add("bluetoothUpdateEnded"); }
    void bluetoothUpdateStarted() override { events.add("bluetoothUpdateStarted"); }
    void bluetoothStatus(const juce::String& text, juce::uint32) override
    {
        events.add("bluetoothLine " + text);
    }
    // Keeps both numbers for each step, in the order they came.
    void bluetoothProgress(int sent, int total) override { bluetoothProgressSteps.push_back({sent, total}); }
    std::vector<std::pair<int, int>> bluetoothProgressSteps; // bytes sent, image length
    // Joins the three strings with spaces into one event, for example "bluetoothInfo S F K" for
    // serial S, firmware F and stack K.
    void bluetoothInfoReceived(const juce::String& serial, const juce::String& firmware,
                               const juce::String& stack) override
    {
        events.add("bluetoothInfo " + serial + " " + firmware + " " + stack);
    }
    void bluetoothConnectionReceived(int intervalMin, int intervalMax, int intervalCurrent,
                                     int flags) override
    {
        events.add("bluetoothConnection " + juce::String(intervalMin) + " " + juce::String(intervalMax) +
                   " " + juce::String(intervalCurrent) + " " + juce::String(flags));
    }
    void connectionReset() override { events.add("connectionReset"); }
    juce::String resetSerial() override { return storedResetSerial; }
    void clearResetSerial() override { storedResetSerial = "NoSerial"; }
    void storeResetSerial(const juce::String& serial) override { storedResetSerial = serial; }
    void resetDone(int status) override { resetStatus = status; }
    void assignmentsResetResult(int status) override { assignmentsResetStatus = status; }
    // True when either list is empty, as after xpClearPortSelectors.
    bool xpPortListsEmpty() override { return xpInputs.isEmpty() || xpOutputs.isEmpty(); }
    void xpFillPortSelectors(const juce::StringArray& inputs, const juce::StringArray& outputs) override
    {
        xpInputs = inputs;
        xpOutputs = outputs;
        xpInput = xpOutput = 0;
    }
    int xpSelectedInput() override { return xpInput; }
    int xpSelectedOutput() override { return xpOutput; }
    // Empties both lists, so xpPortListsEmpty turns true, and logs the call.
    void xpClearPortSelectors() override
    {
        xpInputs.clear();
        xpOutputs.clear();
        events.add("xpClearPortSelectors");
    }
    void xpOfferRescan() override { events.add("xpOfferRescan"); }

protected:
    // Records only the register index; the words and the two counts are ignored.
    void parameterReceived(int registerIndex, const uint32_t*, int, int) override
    {
        registersReceived.push_back(registerIndex);
        ownerCalls.add("received " + juce::String(registerIndex));
    }
    // Logs the result as a pair and as the string "written R C", so tests can check both the code
    // and its order among the reads.
    void parameterWritten(int registerIndex, int code) override
    {
        writeResults.emplace_back(registerIndex, code);
        ownerCalls.add("written " + juce::String(registerIndex) + " " + juce::String(code));
    }
};

} // namespace tova::test
