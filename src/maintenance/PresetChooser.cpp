/*
 * Supplies the dialog-backed PresetChooser. makePresetFileDialog returns a chooser that opens an
 * asynchronous JUCE file dialog for loading or saving .tvs presets, then hands the picked file to
 * the caller's callback once the dialog closes.
 */
#include "maintenance/PresetChooser.h"

namespace tova
{

namespace
{

class PresetFileDialog : public PresetChooser
{
public:
    void choose(Purpose purpose, std::function<void(const juce::File&)> done) override
    {
        const bool saving = purpose == Purpose::save;
        // The dialog lives until the next one: JUCE needs it for as long as it is open.
        dialog = std::make_unique<juce::FileChooser>(
            saving ? "Please select the preset file you want to save..."
                   : "Please select the preset file (.tvs) you want to load...",
            juce::File::getSpecialLocation(juce::File::userHomeDirectory), "*.tvs");
        const int flags =
            saving ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                         juce::FileBrowserComponent::warnAboutOverwriting
                   : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
        // launchAsync returns at once. The callback runs later with getResult(), which is
        // juce::File() when the user cancels, so done must handle both outcomes.
        dialog->launchAsync(flags, [done = std::move(done)](const juce::FileChooser& chooser)
                            { done(chooser.getResult()); });
    }

private:
    std::unique_ptr<juce::FileChooser> dialog;
};

} // namespace

std::unique_ptr<PresetChooser> makePresetFileDialog()
{
    return std::make_unique<PresetFileDialog>();
}

} // namespace tova
