/*
 * Registers itself as the controller's host for its lifetime and owns every register present in
 * the controller's map, answering each write from queued words or from the register image.
 */
#include "device/HeadlessHost.h"

namespace tova
{

HeadlessHost::HeadlessHost(MidiController& c) : controller(c)
{
    controller.setHost(this);
}

HeadlessHost::~HeadlessHost()
{
    controller.setHost(nullptr);
}

RegisterOwner* HeadlessHost::ownerForRegister(int registerIndex)
{
    return controller.map().isPresent(registerIndex) ? this : nullptr;
}

int HeadlessHost::valueForRegister(int registerIndex, uint32_t* values)
{
    auto pending = valuesToWrite.find(registerIndex);
    if (pending != valuesToWrite.end())
    {
        // Queued words beyond kMaxRegisterWords are dropped, and the entry is erased, so it serves
        // one write only.
        const auto words = std::min<size_t>(pending->second.size(), kMaxRegisterWords);
        std::copy_n(pending->second.begin(), words, values);
        valuesToWrite.erase(pending);
        return int(words);
    }
    const int words = controller.map().registerLength[size_t(registerIndex)];
    std::copy_n(controller.registerImage[size_t(registerIndex)].begin(), words, values);
    return words;
}

} // namespace tova
