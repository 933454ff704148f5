#pragma once

#include "sim/RequestHandler.h"

namespace tova::sim
{

// The keyboard's boot loader, as it answers on its own port ("ZAN BL"): it identifies itself
// with the boot-loader flag and device byte 0. Programming an image is not simulated yet: its
// requests go unanswered.
class BootLoader : public RequestHandler
{
public:
    explicit BootLoader(const KeyboardModel& model) : model(model) {}

    bool handle(const SysexRequest& request, HandlerContext& context, Messages& replies) override;

private:
    const KeyboardModel& model;
};

// A port of this name belongs to a keyboard that runs its boot loader.
bool isBootLoaderPort(const juce::String& portName);

} // namespace tova::sim
