#pragma once

#include <juce_core/juce_core.h>

namespace tova
{

// The editor's command line.
//   --simulate MODEL[,bl=X.Y][,fw=X.Y][,...]  an in-process simulated keyboard (twice for two)
//   --midi-bus PATH                           listen for keyboards on the virtual MIDI bus
//   --server URL                              the firmware server (default: the local tova-server)
//   --snapshot FILE.png [--tab N]             write a picture of the window once the keyboard
//                                             has been read (or none is found), then quit
struct LaunchOptions
{
    juce::StringArray simulate;
    juce::String midiBus;
    juce::String server;
    juce::File snapshot;
    int tab = 0;

    bool isSnapshot() const { return snapshot != juce::File(); }
};

// False with the reason in error when the line cannot be used; nothing is started then.
bool parseLaunchOptions(const juce::StringArray& args, LaunchOptions& out, juce::String& error);

// What the program says about its options when they are wrong.
juce::String launchUsage();

} // namespace tova
