#include "sim/BootLoader.h"

namespace tova::sim
{

bool BootLoader::handle(const SysexRequest& request, HandlerContext&, Messages& replies)
{
    if (sysex::Command(request.command) != sysex::Command::Identify)
        return false;
    KeyboardModel asBootLoader = model;
    asBootLoader.deviceByte = 0; // the boot loader does not know which model it is in
    replies.push_back(makeIdentityReply(asBootLoader, true));
    return true;
}

bool isBootLoaderPort(const juce::String& portName)
{
    return portName.startsWith("ZAN BL");
}

} // namespace tova::sim
