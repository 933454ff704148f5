#pragma once

#include "core/DeviceIdentity.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <map>
#include <vector>

namespace tova
{

class PanelContext;
class MidiController;

// What a panel shows of its registers: the edits helper calls it to put a register's words back
// into the controls (without change notification) when a write failed.
class RegisterView
{
public:
    virtual ~RegisterView() = default;

    virtual void showRegister(int registerIndex, const std::vector<uint32_t>& words) = 0;

    // What the keyboard is taken to hold before its first read: the panel's factory state.
    virtual std::vector<uint32_t> factoryWords(int registerIndex) const = 0;
};

// A parameter panel's writes and reads, kept in one place for every panel:
// - slider moves are written once, 500 ms after the last one, each moved register with its last
//   value (`moved`); toggles and combo boxes are written at once (`writeNow`);
// - one transfer runs at a time: a write that finds the keyboard busy waits and tries again;
// - edits belong to the keyboard they were made on: another keyboard, or none, drops them;
// - the last words the keyboard confirmed (read, or write acknowledged) are kept per register,
//   so a failed write shows what the keyboard holds again.
// A panel holds one, implements RegisterView, forwards its RegisterOwner calls for its own
// registers to `received` and `written`, and its enablementChanged to `keyboardMayHaveChanged`;
// it keeps answering valueForRegister from its controls. (TimingClass and MiscClass do so.)
class RegisterEdits : private juce::Timer
{
public:
    static constexpr int kDebounceMs = 500;

    RegisterEdits(PanelContext& owner, RegisterView& view);
    ~RegisterEdits() override;

    // A slider moved: the register is written when no move has come for kDebounceMs.
    void moved(int registerIndex);
    // A toggle or choice changed, or a reset: written as soon as the keyboard is free.
    void writeNow(const std::vector<int>& registers);
    // "Read all": what the keyboard holds replaces whatever was waiting to be written.
    void readNow(const std::vector<int>& registers);
    // Nothing waiting is written any more.
    void dropPending();

    // The delay ended (the timer in the program, tests directly): writes what waits, unless the
    // keyboard changed meanwhile or is busy (then it waits another delay).
    void debounceExpired();
    bool isWaiting() const { return isTimerRunning(); }
    const std::vector<int>& pendingWrites() const { return pending; }

    // Edits made on another keyboard than the connected one (or with none connected now), and
    // what that keyboard confirmed, are forgotten. Every call below does this first.
    void followKeyboard();
    // The same, for the panel's enablementChanged (the shell enables and disables the panels
    // on every identification and disconnection). It asks the controller only when there is
    // something to forget: panels disable themselves before the window links its controller.
    void keyboardMayHaveChanged();

    // RegisterOwner calls, forwarded by the panel for its own registers.
    // A read: the words become the confirmed ones (also after a lost acknowledge, when the
    // controller reads the register back) and the register stops waiting to be written.
    void received(int registerIndex, const uint32_t* values, int words, int code);
    // A write ended. Success: the words sent are confirmed. Failure: the register image and
    // every register that is not waiting for its own write show the confirmed words again.
    void written(int registerIndex, int code);

    // The last words the keyboard confirmed, or the panel's factory words before any.
    std::vector<uint32_t> confirmedWords(int registerIndex) const;

private:
    void timerCallback() override { debounceExpired(); }
    MidiController& controller() const;
    void addPending(int registerIndex);
    bool isPending(int registerIndex) const;
    bool sameKeyboard() const;
    void rememberKeyboard();

    PanelContext& owner;
    RegisterView& view;

    // Registers waiting to be written, in the order first changed, each written once.
    std::vector<int> pending;
    std::map<int, std::vector<uint32_t>> confirmed;

    // The keyboard the pending edits and confirmed words belong to.
    bool keyboardKnown = false;
    DeviceIdentity keyboard;

    JUCE_DECLARE_NON_COPYABLE(RegisterEdits)
};

} // namespace tova
