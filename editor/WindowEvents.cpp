// The X11 declarations JUCE keeps for its own modules: its display connection and the
// lock around it. Must come before any other JUCE header in this file.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "WindowEvents.h"

#if JUCE_LINUX || JUCE_BSD
#include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

namespace tuvo::ui
{
void dispatchQueuedWindowEvents()
{
#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return;

    auto& x11 = *juce::X11Symbols::getInstance();
    int connection = -1;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        // Only what is already in Xlib's queue: no reading, no round trip.
        if (x11.xEventsQueued (display, QueuedAlready) == 0)
            return;
        connection = x11.xConnectionNumber (display);
    }

    // JUCE's reader for the connection handles every queued event, then returns.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (connection);
#endif
}
} // namespace tuvo::ui
