#pragma once

#include "core/ServerRequests.h"

// The maker's firmware and application server. Every request of the program is a plain HTTP GET
// below one base address, chosen by tova::serverBaseAddress (core/ServerRequests.h): the command
// line's --server URL, else the settings key "serverAddress", else the local tova-server.

namespace tova
{

// The address when neither is given, for pages that do not read the setting yet.
inline const juce::String kServerBase = serverBaseAddress({}, {});

// The program's --server value (empty: none), set once at start-up before any window exists.
inline juce::String& serverCommandLineValue()
{
    static juce::String value;
    return value;
}

// The settings key "serverAddress" (empty: none), set by the window when it opens its settings.
inline juce::String& serverSettingValue()
{
    static juce::String value;
    return value;
}

// The server every request of the window goes to: --server, else the setting, else the local
// tova-server.
inline juce::String firmwareServerBase()
{
    return serverBaseAddress(serverCommandLineValue(), serverSettingValue());
}

} // namespace tova
