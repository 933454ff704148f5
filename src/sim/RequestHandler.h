#pragma once

#include "sim/SimFrames.h"

namespace tova::sim
{

// What the simulator's fault settings ask of the part that answers a request.
struct HandlerContext
{
    int forcedStatus = -1;         // >= 0: the next write or reset acknowledge carries this status
    bool forcedStatusUsed = false; // set by the handler that applied it
};

// One part of the keyboard that answers SysEx requests: the running firmware now; the boot loader
// and the Air models' Bluetooth chip are further parts of the same shape.
class RequestHandler
{
public:
    virtual ~RequestHandler() = default;

    // Answers one request addressed to this part, appending zero or more complete replies.
    // Returns false for a command this part does not know: the keyboard then stays silent.
    virtual bool handle(const SysexRequest& request, HandlerContext& context, Messages& replies) = 0;
};

} // namespace tova::sim
