/*
 * Loads and saves presets for the device panel. load and save ask the chooser, and its answer
 * reaches loadChosen or saveChosen only if this object still exists and a file was picked. A load
 * checks the whole file, hands each register's words to its owning panel, records the pending
 * write in writing and starts the controller's write queue. writeFinished later clears that record
 * and either shows the file name or reports how far the writes got and reads the rest back. A save
 * refreshes each register image from the panels and writes the document to disk.
 */
#include "maintenance/PresetFiles.h"

#include "device/MidiController.h"
#include "ui/PanelContext.h"

#include <algorithm>

namespace tova
{

namespace
{
constexpr const char* kBusyText = "The keyboard is busy, please load the preset again once it is done";
}

// self holds a pointer to this object, and the chooser callbacks keep only a weak_ptr to it. Once
// the destructor frees self, a late dialog answer finds it expired and does nothing.
PresetFiles::PresetFiles(PanelContext& o, juce::Label& line)
    : owner(o), fileNameLine(line), chooser(makePresetFileDialog()),
      self(std::make_shared<PresetFiles*>(this))
{
}

PresetFiles::~PresetFiles() = default;

void PresetFiles::setChooser(std::unique_ptr<PresetChooser> newChooser)
{
    chooser = std::move(newChooser);
}

void PresetFiles::load()
{
    chooser->choose(PresetChooser::Purpose::load,
                    [weak = std::weak_ptr<PresetFiles*>(self)](const juce::File& file)
                    {
                        // A cancelled dialog (juce::File()) and an owner already destroyed both
                        // end here without effect.
                        if (auto alive = weak.lock(); alive != nullptr && file != juce::File())
                            (*alive)->loadChosen(file);
                    });
}

void PresetFiles::save()
{
    chooser->choose(PresetChooser::Purpose::save,
                    [weak = std::weak_ptr<PresetFiles*>(self)](const juce::File& file)
                    {
                        if (auto alive = weak.lock(); alive != nullptr && file != juce::File())
                            (*alive)->saveChosen(file);
                    });
}

void PresetFiles::loadChosen(const juce::File& file)
{
    // The dialog may answer while a transfer it did not wait for holds the keyboard.
    auto& midi = owner.controller();
    // Checked here as well as in readPresetFile, so that a busy keyboard gets its own notice
    // instead of the code readPresetFile returns for it.
    if (midi.isKeyboardConnected() && (midi.isBusy() || writing.active))
    {
        owner.showMessageBox(MessageIcon::Warning, kPresetErrorTitle, kBusyText);
        return;
    }
    if (const auto code = readPresetFile(file); code != PresetCode::ok)
        refuse(code);
}

void PresetFiles::saveChosen(const juce::File& file)
{
    const auto code = writePresetFile(file);
    if (code != PresetCode::ok)
        refuse(code);
    else
        fileNameLine.setText(file.getFileNameWithoutExtension(), juce::dontSendNotification);
}

void PresetFiles::refuse(PresetCode code)
{
    owner.showMessageBox(MessageIcon::Warning, kPresetErrorTitle, presetErrorText(code));
}

PresetCode PresetFiles::readPresetFile(const juce::File& file)
{
    auto& midi = owner.controller();
    if (midi.isBootLoaderConnected() || !midi.isKeyboardConnected())
        return PresetCode::noKeyboard;
    // Any transfer running owns the queue and the current register.
    if (midi.isBusy() || writing.active)
        return PresetCode::noKeyboard;

    // The whole file is checked before any panel changes.
    const auto read = tova::readPresetFile(file, midi.map(), midi.deviceByte);
    if (!read.ok())
        return read.code;

    std::vector<int> order;
    for (const auto& r : read.contents.registers)
    {
        // Slots the file does not supply keep the fill value. count is the smaller of the file's
        // word count and the array size, so longer registers are cut, and only count words are
        // reported to the panel.
        std::array<uint32_t, kMaxRegisterWords> words;
        words.fill(0xFFFFFFFF);
        const auto count = std::min(r.words.size(), words.size());
        std::copy_n(r.words.begin(), count, words.begin());
        // Set to the register being handed over before its panel receives the words. The busy
        // check above ensures no running transfer owns currentRegister at this point.
        midi.currentRegister = uint8_t(r.index);
        // A register with no owning panel is skipped here, but it is still queued for writing
        // below.
        if (auto* registerOwner = midi.registerOwner(r.index))
            registerOwner->parameterReceived(r.index, words.data(), int(count), 0);
        order.push_back(r.index);
    }
    const auto name = file.getFileNameWithoutExtension();
    // A file with no registers has nothing to write, so its name is shown at once and no write is
    // recorded.
    if (order.empty())
    {
        fileNameLine.setText(name, juce::dontSendNotification);
        return PresetCode::ok;
    }

    // The pending write is recorded before the queue starts, so writeFinished for this queue finds
    // it active. An ok result therefore means the writes have begun, not that they are done.
    writing = {true, name, order};
    midi.startWriteQueue(order);
    return PresetCode::ok;
}

void PresetFiles::writeFinished(int code, int registerIndex)
{
    // Only a queue started by readPresetFile is reported; any other end is ignored.
    if (!writing.active)
        return;
    // writing is copied and then cleared first, so isLoadWriting is false again while the box
    // below is open.
    const auto done = writing;
    writing = {};
    if (code == 0)
    {
        fileNameLine.setText(done.name, juce::dontSendNotification);
        return;
    }
    // The registers before the one that failed were acknowledged.
    const auto at = std::find(done.order.begin(), done.order.end(), registerIndex);
    // Example: order {3, 7, 9} stopping at 7 gives "1 of 3". An index not found in order counts as
    // 0 written.
    const int written = at == done.order.end() ? 0 : int(at - done.order.begin());
    owner.showMessageBox(MessageIcon::Warning, kPresetErrorTitle,
                         "The preset was not fully loaded: " + juce::String(written) + " of " +
                             juce::String(int(done.order.size())) +
                             " registers were written to the keyboard");

    // The panels hold the file's words for registers the keyboard never got: they are read
    // back, so the panels show what the keyboard holds.
    auto& midi = owner.controller();
    // Reads back from the failed register to the end, {7, 9} in the example above. This is skipped
    // when the keyboard is gone, is busy, or the index was not in order.
    if (midi.isKeyboardConnected() && !midi.isBusy() && at != done.order.end())
        midi.startReadQueue({at, done.order.end()});
}

PresetCode PresetFiles::writePresetFile(const juce::File& file)
{
    auto& midi = owner.controller();
    if (midi.isBootLoaderConnected() || !midi.isKeyboardConnected())
        return PresetCode::noKeyboard;

    // Refreshing the image from the panels moves the current register; a transfer running keeps it.
    const auto current = midi.currentRegister;
    std::vector<PresetRegister> registers;
    for (int r : midi.fullRegisterList())
    {
        // Each image is refreshed from its panel before it is copied. Only the first
        // registerLength words of it go into the file.
        midi.writeRegister(r, false);
        const auto& image = midi.registerImage[size_t(r)];
        const int length = midi.map().registerLength[size_t(r)];
        registers.push_back({r, {}, {}, {image.begin(), image.begin() + length}});
    }
    midi.currentRegister = current;

    const auto& id = midi.identity();
    // The document's header takes the device byte and both versions from the keyboard's identity,
    // plus the current time.
    const auto text = presetDocument({midi.deviceByte, id.firmwareVersion, id.bootLoaderVersion}, registers,
                                     juce::Time::getCurrentTime());
    // The code from writeTextFileSafely goes back to saveChosen, which either reports it or shows
    // the file name.
    return writeTextFileSafely(file, text);
}

} // namespace tova
