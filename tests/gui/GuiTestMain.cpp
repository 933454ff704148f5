// The window's tests run on a JUCE message thread of their own: the controller's ticks, replies
// and the panels' timers are driven by the tests directly, but components need the message
// manager and a display.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#ifdef TOVA_SERVER_BINARY
#include "OnlineTestSupport.h"
#endif

// Last: its macros (None, Status...) would break the project's headers.
#include <X11/Xlib.h>

namespace
{
// A display without a window manager lacks the atoms one creates, and the toolkit only looks
// them up: a window put on the desktop (a dialog) then fails with BadAtom. The tests create
// them, and keep the connection open, as the server forgets its atoms when its last client goes.
Display* createWindowManagerAtoms()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return nullptr;
    for (const char* name :
         {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
          "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"})
        XInternAtom(display, name, False);
    XSync(display, False);
    return display;
}
} // namespace

int main(int argc, char** argv)
{
    Display* atoms = createWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
#ifdef TOVA_SERVER_BINARY
    tova::test::demoFolder().deleteRecursively(); // the demo releases the tests' servers shared
#endif
    if (atoms != nullptr)
        XCloseDisplay(atoms);
    return result;
}
