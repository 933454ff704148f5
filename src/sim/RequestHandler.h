#pragma once

#include "sim/SimFrames.h"

namespace tova::sim
{

// What the simulator's fault settings ask of the part that answers a request.
struct HandlerContext
{
    int forcedStatus = -1;         // >= 0: the next write or reset acknowledge carries this status
    bool forcedStatusUsed = false; // set by the handler that applied it

    // What the keyboard does once its replies are out.
    enum class Afterwards
    {
        Nothing,
        Unplug,                // the request went unanswered: the keyboard is gone
        RestartIntoBootLoader, // re-enumerates as the boot loader's port
        RestartIntoFirmware,   // re-enumerates as the keyboard, running the firmware now in flash
    };
    Afterwards afterwards = Afterwards::Nothing;
};

// One part of the keyboard that answers SysEx requests: the running firmware, the boot loader,
// the Air models' Bluetooth chip.
class RequestHandler
{
public:
    virtual ~RequestHandler() = default;

    // Answers one request addressed to this part, appending zero or more complete replies.
    // Returns false for a command this part does not know: the keyboard then stays silent.
    virtual bool handle(const SysexRequest& request, HandlerContext& context, Messages& replies) = 0;
};

} // namespace tova::sim
