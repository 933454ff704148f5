/*
 * Assembles the ports an editor sees into one composite backend. The system ports are always added
 * first, then a timed simulator backend with one keyboard per --simulate description, then a MIDI
 * bus host that must start listening.
 */
#include "sim/EditorPorts.h"

namespace tova::sim
{

bool makeEditorPorts(const juce::StringArray& simulate, const juce::String& busPath, EditorPorts& out,
                     juce::String& error)
{
    // The ports are built in a local and moved into out only at the end, so a bad description or a
    // bus that will not start leaves the caller's ports as they were.
    EditorPorts ports;
    ports.all = std::make_shared<CompositePortBackend>();
    ports.all->add(makeSystemPortBackend());
    if (!simulate.isEmpty())
    {
        ports.simulated = std::make_shared<SimulatorPortBackend>(SimulatorPortBackend::Delivery::Timed);
        for (const auto& description : simulate)
        {
            SimConfig config;
            juce::String why;
            if (!parseSimulatedKeyboard(description, config, why))
            {
                error = "--simulate " + description + ": " + why;
                return false;
            }
            ports.simulated->addKeyboard(config);
        }
        // The simulator backend joins the composite only after every description has parsed.
        ports.all->add(ports.simulated);
    }
    if (busPath.isNotEmpty())
    {
        ports.bus = std::make_shared<MidiBusHost>(busPath);
        if (!ports.bus->start())
        {
            error = "cannot listen on the MIDI bus at " + busPath;
            return false;
        }
        ports.all->add(ports.bus);
    }
    out = std::move(ports);
    return true;
}

} // namespace tova::sim
