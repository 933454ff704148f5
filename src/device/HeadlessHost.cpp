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

void HeadlessHost::showMessageBox(MessageIcon icon, const juce::String& title, const juce::String& text)
{
    messageBoxes.push_back({icon, title, text});
    events.add("box " + title);
    if (onMessageBox)
        onMessageBox(messageBoxes.back());
}

void HeadlessHost::xpFillPortSelectors(const juce::StringArray& inputs, const juce::StringArray& outputs)
{
    xpInputs = inputs;
    xpOutputs = outputs;
    xpInput = xpOutput = 0;
}

void HeadlessHost::xpClearPortSelectors()
{
    xpInputs.clear();
    xpOutputs.clear();
    events.add("xpClearPortSelectors");
}

void HeadlessHost::parameterReceived(int registerIndex, const uint32_t*, int, int)
{
    registersReceived.push_back(registerIndex);
    ownerCalls.add("received " + juce::String(registerIndex));
}

void HeadlessHost::parameterWritten(int registerIndex, int code)
{
    writeResults.emplace_back(registerIndex, code);
    ownerCalls.add("written " + juce::String(registerIndex) + " " + juce::String(code));
}

int HeadlessHost::valueForRegister(int registerIndex, uint32_t* values)
{
    auto pending = valuesToWrite.find(registerIndex);
    if (pending != valuesToWrite.end())
    {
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
