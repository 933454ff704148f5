#pragma once

#include "sim/SimulatorPortBackend.h"

#include "device/MidiBusHost.h"

namespace tova::sim
{

// The ports an editor (the window or tovactl) looks at, in this order: the operating system's,
// the simulated keyboards of --simulate, and the virtual MIDI bus of --midi-bus.
struct EditorPorts
{
    std::shared_ptr<CompositePortBackend> all;
    std::shared_ptr<SimulatorPortBackend> simulated; // null without --simulate
    std::shared_ptr<MidiBusHost> bus;                // null without --midi-bus
};

// Builds them; false with the reason in error for a malformed --simulate description or a bus
// path nobody can listen on. Simulated keyboards answer from a thread of their own, as a real
// keyboard's driver does.
bool makeEditorPorts(const juce::StringArray& simulate, const juce::String& busPath, EditorPorts& out,
                     juce::String& error);

} // namespace tova::sim
