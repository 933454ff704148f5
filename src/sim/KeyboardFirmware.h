#pragma once

#include "sim/RegisterBank.h"
#include "sim/RequestHandler.h"

namespace tova::sim
{

// The keyboard's running firmware: identity, register reads by address, writes by index, resets.
class KeyboardFirmware : public RequestHandler
{
public:
    KeyboardFirmware(const KeyboardModel& model, RegisterBank& bank);

    bool handle(const SysexRequest& request, HandlerContext& context, Messages& replies) override;

private:
    Message identify() const;
    Message read(const SysexRequest& request) const;
    Message write(const SysexRequest& request, HandlerContext& context);
    Message reset(const SysexRequest& request, HandlerContext& context);

    const KeyboardModel& model;
    RegisterBank& bank;
};

} // namespace tova::sim
