#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace tova
{

// Where the device panel asks the user for a preset file. The dialog never blocks: the answer
// comes later on the message thread. Tests answer it themselves, without a dialog.
class PresetChooser
{
public:
    enum class Purpose
    {
        load,
        save,
    };

    virtual ~PresetChooser() = default;

    // done gets the chosen file, or juce::File() when the user cancelled.
    virtual void choose(Purpose purpose, std::function<void(const juce::File&)> done) = 0;
};

// The system's file dialog: ".tvs" files, starting in the user's home folder; saving warns
// before replacing a file.
std::unique_ptr<PresetChooser> makePresetFileDialog();

} // namespace tova
