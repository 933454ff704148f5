/*
 * Runs a factory reset in two halves: start sends the reset request and marks the controller busy,
 * and done, called with the keyboard's answer or an error code, ends it. Steps supplied by the
 * window are optional and called only when set. On success the panels' view state is reset before
 * every register is read back, so the views are back at their defaults when the fresh values
 * arrive.
 */
#include "maintenance/FactoryReset.h"

#include "core/LinkCode.h"
#include "core/SysexCodec.h"
#include "device/MidiController.h"
#include "ui/PanelContext.h"

namespace tova
{

namespace
{
constexpr juce::uint32 kStatusWhite = 0xFFFFFFFF;
}

int FactoryReset::start()
{
    auto& midi = owner.controller();
    // A boot loader connection is enough as well, not only a normal keyboard connection.
    if (!midi.isKeyboardConnected() && !midi.isBootLoaderConnected())
        return code(LinkCode::NotFound);

    if (steps.setStatus)
        steps.setStatus("Reseting to factory defaults ...", juce::Colour(kStatusWhite));
    if (const int sent = midi.sendReset(sysex::kResetEverything, kFactoryResetReplyTicks); sent != 0)
        return sent;
    if (steps.disablePanels)
        steps.disablePanels();
    // Set only once the send has succeeded; an early return leaves the flag and the panels
    // untouched.
    midi.resetInProgress = true;
    return 0;
}

void FactoryReset::done(int status)
{
    auto& midi = owner.controller();
    // The flag is cleared and the panels re-enabled whatever the outcome, so an error cannot leave
    // them locked.
    midi.resetInProgress = false;
    if (steps.enablePanels)
        steps.enablePanels();

    if (status != 0)
    {
        owner.showMessageBox(MessageIcon::Warning, midi.modelName() + " Error",
                             "[Reset to factory defaults]\n\n" + sysex::errorText(status));
        return;
    }
    if (steps.resetPanelViews)
        steps.resetPanelViews();
    // Reads every register back so the panels show the defaults the keyboard now holds.
    midi.readAllRegisters();
}

} // namespace tova
