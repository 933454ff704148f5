#pragma once

// What the parameter panels' tests ask of a simulated keyboard beside the window fixture: its
// registers in its own numbering, the writes it received, and a user's click on a button.

#include "ShellFixture.h"
#include "core/Packing.h"
#include "core/SysexCodec.h"
#include "sim/BankLayout.h"
#include "sim/KeyboardSimulator.h"
#include "sim/SimFrames.h"

#include <gtest/gtest.h>

namespace juce
{
// The message loop's single step (JUCE's own plug-in hosts use it the same way): lets a test
// hand a posted click to its button without running a loop on a clock.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace tova::test
{

// A user's click: posted as the button posts it, then handed over with whatever it posts in turn.
// Only for moments when no debounce timer runs, so that no timer can be due while messages are
// handed over.
inline void click(juce::Button& button)
{
    button.triggerClick();
    while (juce::dispatchNextMessageOnSystemQueue(true))
    {
    }
}

// A press at the centre of a component, an optional sideways drag, and the release: a drag
// scrolls a keyboard picture, a press without one selects.
inline void pressDragRelease(juce::Component& target, int dragX)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto centre = target.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    auto event = [&](juce::Point<float> at, bool dragged)
    {
        return juce::MouseEvent(source, at, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, now, centre,
                                now, 1, dragged);
    };
    target.mouseDown(event(centre, false));
    if (dragX != 0)
        target.mouseDrag(event(centre.translated(float(dragX), 0.0f), true));
    target.mouseUp(event(centre.translated(float(dragX), 0.0f), dragX != 0));
}

// The register the keyboard itself keeps for a kind, in its own numbering: the panels' register
// map is checked against it, not against itself.
inline int keyboardRegister(const sim::KeyboardSimulator& keyboard, sim::RegisterKind kind)
{
    const auto layout = sim::buildBankLayout(keyboard.model());
    for (size_t r = 0; r < layout.size(); ++r)
        if (layout[r].kind == kind)
            return int(r);
    ADD_FAILURE() << "the keyboard has no register of kind " << int(kind);
    return -1;
}

inline uint32_t keyboardValue(const sim::KeyboardSimulator& keyboard, sim::RegisterKind kind)
{
    return keyboard.registerWords(keyboardRegister(keyboard, kind)).at(0);
}

inline void setKeyboardValue(sim::KeyboardSimulator& keyboard, sim::RegisterKind kind, uint32_t value)
{
    keyboard.setRegisterWords(keyboardRegister(keyboard, kind), {value});
}

// A write request as the keyboard received it.
struct KeyboardWrite
{
    int index;
    uint32_t value; // the first word
};

// The write requests in the keyboard's request log from position `from` on.
inline std::vector<KeyboardWrite> writesSince(const sim::KeyboardSimulator& keyboard, size_t from)
{
    std::vector<KeyboardWrite> writes;
    const auto& log = keyboard.requestLog;
    for (size_t m = from; m < log.size(); ++m)
    {
        sim::SysexRequest request;
        if (!sim::parseRequest(log[m], request) || request.command != uint8_t(sysex::Command::WriteRegister))
            continue;
        if (request.payload.size() < 2 + size_t(packing::kWordBytes))
            continue;
        writes.push_back({request.payload[0], packing::unpackWord(request.payload.data() + 2)});
    }
    return writes;
}

} // namespace tova::test
