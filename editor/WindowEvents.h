#pragma once

/*  Window-system events that would otherwise wait.

    On X11, JUCE reads its event queue when the display connection becomes readable.
    But Xlib also reads events off the connection while it waits for a reply (a repaint's
    XSync, a pointer query), and keeps them in its own queue: the connection is then no
    longer readable, and those events wait until something else arrives. A click that
    lands at such a moment does nothing until the pointer moves again.
*/
namespace tuvo::ui
{
/** Hands events that Xlib has already queued to JUCE's event handling, as if the
    connection had become readable. Nothing to do when none wait, off X11 or with no
    display. Message thread. */
void dispatchQueuedWindowEvents();
} // namespace tuvo::ui
