#pragma once

#include "sim/DeviceStatus.h"
#include "sim/ProgrammingFaults.h"
#include "sim/RequestHandler.h"

namespace tova::sim
{

// What the keyboard's flash holds across restarts: whether a complete firmware is there (an
// erase clears it, a verified image sets it again) and that firmware's version.
struct FlashMemory
{
    bool firmwareValid = true;
    float firmwareVersion = 0.0f;
};

// The keyboard's boot loader, as it answers on its own port ("ZAN BL"): it identifies itself
// with the boot-loader flag and device byte 0, and programs a firmware image: start, erase,
// blocks of words, finish. The finish verifies the whole image before the keyboard runs it.
class BootLoader : public RequestHandler
{
public:
    BootLoader(const KeyboardModel& model, FlashMemory& flash, ProgrammingFaults& faults);

    // The keyboard has just started its boot loader: no programming is under way.
    void enter();

    bool handle(const SysexRequest& request, HandlerContext& context, Messages& replies) override;

    size_t bytesReceived() const { return image.size(); }

private:
    enum class Stage
    {
        Idle,
        Started,
        Erased, // and receiving blocks
    };

    DeviceStatus start(const SysexRequest& request);
    DeviceStatus erase(const SysexRequest& request);
    DeviceStatus block(const SysexRequest& request);
    DeviceStatus finish(const SysexRequest& request, HandlerContext& context);

    const KeyboardModel& model;
    FlashMemory& flash;
    ProgrammingFaults& faults;
    ProgrammingSteps steps;
    Stage stage = Stage::Idle;
    std::vector<uint8_t> image;
};

// A port of this name belongs to a keyboard that runs its boot loader.
bool isBootLoaderPort(const juce::String& portName);

// The version that a keyboard image announces to a boot loader of version bootLoaderVersion, or
// DeviceStatus::VerificationFailed when its first word or version marker are not those of a
// firmware for this boot loader.
DeviceStatus verifyKeyboardImage(const std::vector<uint8_t>& image, float bootLoaderVersion, float& version);

} // namespace tova::sim
