#pragma once

#include "core/PresetFile.h"
#include "maintenance/PresetChooser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace tova
{

class PanelContext;

// "Load preset" and "Save preset" of the device panel, and the line with the file name last used.
// Saving takes every register of the full list from its owning panel; loading checks the whole
// file before anything changes, hands its words to the panels and writes them to the keyboard.
// The file name is shown once the keyboard has every register of the file; a load whose writes
// stop early says how far it came instead.
class PresetFiles
{
public:
    PresetFiles(PanelContext& owner, juce::Label& fileNameLine);
    ~PresetFiles();

    // The buttons: ask for a file, then load or save it and report.
    void load();
    void save();
    void setChooser(std::unique_ptr<PresetChooser> newChooser);

    // 0 or the code of the "Preset error" box. A load's 0 means its writes have started.
    PresetCode readPresetFile(const juce::File& file);
    PresetCode writePresetFile(const juce::File& file);

    // A write queue ended (code 0: every register written; else the register it stopped at).
    void writeFinished(int code, int registerIndex);
    bool isLoadWriting() const { return writing.active; }

private:
    void loadChosen(const juce::File& file);
    void saveChosen(const juce::File& file);
    void refuse(PresetCode code);

    PanelContext& owner;
    juce::Label& fileNameLine;
    std::unique_ptr<PresetChooser> chooser;
    // Answers that arrive after the panel is gone find this expired.
    std::shared_ptr<PresetFiles*> self;

    struct Writing
    {
        bool active = false;
        juce::String name;      // the file's name, shown when every write is acknowledged
        std::vector<int> order; // the registers in the order they are written
    } writing;
};

} // namespace tova
