// Before Xlib's macros (None, Bool...), which clash with names in gtest.
#include <gtest/gtest.h>

// Xlib's own declarations and JUCE's handle on its display, for sending the window
// events a player's click makes.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "EditorFixture.h"

namespace
{
using tuvo::test::EditorFixture;
using A = tuvo::test::EditorControls;

/** A left click at a point of the window, as the X server delivers it: press and release
    come back on JUCE's own connection. The round trip after them (XSync) reads them into
    Xlib's queue, as a repaint's XSync or a pointer query does while a player clicks: the
    connection then has nothing left to read, and JUCE's event loop sees nothing. */
void clickArrivesDuringARoundTrip (juce::Component& window, juce::Point<int> at)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    auto& x11 = *juce::X11Symbols::getInstance();
    const auto handle = (::Window) (juce::pointer_sized_uint) window.getWindowHandle();

    juce::XWindowSystemUtilities::ScopedXLock lock;
    for (const int type : { ButtonPress, ButtonRelease })
    {
        XEvent event {};
        auto& button = event.xbutton;
        button.type = type;
        button.display = display;
        button.window = handle;
        button.root = x11.xRootWindow (display, x11.xDefaultScreen (display));
        button.time = CurrentTime;
        button.x = at.x;
        button.y = at.y;
        button.state = type == ButtonRelease ? Button1Mask : 0;
        button.button = Button1;
        button.same_screen = True;
        x11.xSendEvent (display, handle, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
    }
    x11.xSync (display, False);
}

TEST (WindowEvents, AClickThatXlibHasAlreadyQueuedIsHandledAtTheNextTick)
{
    EditorFixture f;
    f.tick();
    auto& editor = f.ed();
    editor.addToDesktop (0);
    editor.setVisible (true);
    tuvo::test::pumpMessages();

    clickArrivesDuringARoundTrip (editor, tuvo::test::inWindow (editor, A::mapsButton (editor)).getCentre());

    // The event loop alone leaves the click waiting (the fault this guards against).
    tuvo::test::pumpMessages();
    EXPECT_FALSE (A::mappingsPanelOpen (editor)) << "the click was not left waiting: nothing to show";

    // The editor's tick hands it on: Maps opens the mappings panel.
    f.tick();
    EXPECT_TRUE (A::mappingsPanelOpen (editor));

    editor.removeFromDesktop();
}
} // namespace
