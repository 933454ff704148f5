#include "ui/RegisterEdits.h"

#include "device/MidiController.h"
#include "ui/PanelContext.h"

#include <algorithm>

namespace tova
{

RegisterEdits::RegisterEdits(PanelContext& ownerContext, RegisterView& registerView)
    : owner(ownerContext), view(registerView)
{
}

RegisterEdits::~RegisterEdits()
{
    stopTimer();
}

MidiController& RegisterEdits::controller() const
{
    return owner.controller();
}

namespace
{
// Register indices the register image has room for.
bool inImage(int registerIndex)
{
    return registerIndex >= 0 && registerIndex <= kMaxRegisters;
}
} // namespace

bool RegisterEdits::isPending(int registerIndex) const
{
    return std::find(pending.begin(), pending.end(), registerIndex) != pending.end();
}

void RegisterEdits::addPending(int registerIndex)
{
    if (inImage(registerIndex) && !isPending(registerIndex))
        pending.push_back(registerIndex);
}

bool RegisterEdits::sameKeyboard() const
{
    // The serial tells keyboards apart; the model guards against boards that report none.
    const auto& now = controller().identity();
    return keyboardKnown && now.serial == keyboard.serial && now.keyCount == keyboard.keyCount &&
           now.isAir == keyboard.isAir;
}

void RegisterEdits::rememberKeyboard()
{
    keyboard = controller().identity();
    keyboardKnown = true;
}

void RegisterEdits::followKeyboard()
{
    if (controller().isKeyboardConnected() && sameKeyboard())
        return;

    // Unplugged, or another keyboard: what was edited or confirmed belongs to the old one.
    dropPending();
    confirmed.clear();
    keyboardKnown = false;
    if (controller().isKeyboardConnected())
        rememberKeyboard();
}

void RegisterEdits::keyboardMayHaveChanged()
{
    if (keyboardKnown || !pending.empty() || !confirmed.empty())
        followKeyboard();
}

void RegisterEdits::dropPending()
{
    stopTimer();
    pending.clear();
}

void RegisterEdits::moved(int registerIndex)
{
    followKeyboard();
    stopTimer();
    addPending(registerIndex);
    startTimer(kDebounceMs);
}

void RegisterEdits::writeNow(const std::vector<int>& registers)
{
    followKeyboard();
    for (int reg : registers)
        addPending(reg);
    debounceExpired();
}

void RegisterEdits::readNow(const std::vector<int>& registers)
{
    followKeyboard();
    dropPending();
    controller().startReadQueue(registers);
}

void RegisterEdits::debounceExpired()
{
    stopTimer();
    followKeyboard();
    if (pending.empty())
        return;

    // One queue runs at a time: starting ours now would replace the running one. The edits
    // stay pending and go out once the keyboard is free.
    if (controller().isBusy())
    {
        startTimer(kDebounceMs);
        return;
    }

    const auto registers = pending;
    pending.clear();
    controller().startWriteQueue(registers);
}

std::vector<uint32_t> RegisterEdits::confirmedWords(int registerIndex) const
{
    const auto it = confirmed.find(registerIndex);
    return it != confirmed.end() ? it->second : view.factoryWords(registerIndex);
}

void RegisterEdits::received(int registerIndex, const uint32_t* values, int words, int code)
{
    followKeyboard();
    if (code != 0 || values == nullptr || words < 1 || words > kMaxRegisterWords || !inImage(registerIndex))
        return;

    std::vector<uint32_t> read(values, values + words);
    auto& image = controller().registerImage[size_t(registerIndex)];
    std::copy(read.begin(), read.end(), image.begin());
    confirmed[registerIndex] = read;

    // The controls now show what the keyboard holds: an older edit of this register is void.
    pending.erase(std::remove(pending.begin(), pending.end(), registerIndex), pending.end());
    if (pending.empty())
        stopTimer();
    view.showRegister(registerIndex, read);
}

void RegisterEdits::written(int registerIndex, int code)
{
    followKeyboard();
    if (!inImage(registerIndex))
        return;

    auto& image = controller().registerImage[size_t(registerIndex)];
    if (code == 0)
    {
        const int words =
            std::clamp(int(controller().map().registerLength[size_t(registerIndex)]), 1, kMaxRegisterWords);
        confirmed[registerIndex] = std::vector<uint32_t>(image.begin(), image.begin() + words);
        return;
    }

    // The controller put the refused words into the register image before sending them; the
    // keyboard still holds the confirmed ones. The image and every register that is not waiting
    // for its own write go back to those, which also covers the registers a stopped queue of
    // this panel never reached.
    const auto kept = confirmedWords(registerIndex);
    std::copy(kept.begin(), kept.end(), image.begin());
    if (!isPending(registerIndex))
        view.showRegister(registerIndex, kept);
    for (const auto& [reg, words] : confirmed)
        if (reg != registerIndex && !isPending(reg))
            view.showRegister(reg, words);
}

} // namespace tova
