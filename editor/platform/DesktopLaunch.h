#pragma once

#include <juce_core/juce_core.h>

/*  Handing an address or a folder to the desktop: the browser for web pages, the file
    manager for takes. On macOS JUCE's own calls do it. On Linux the address or path is
    given to xdg-open as one argument, never through a shell, so a download address from
    the network or a folder named "Rock & Roll" cannot change the command.
*/
namespace tuvo::platform
{
/** Opens an http(s) address in the default browser. False when no browser could be
    started (or the address is not http or https). Message thread. */
bool openInBrowser (const juce::String& address);

/** Shows a file in the desktop's file manager (on Linux: opens its folder). False, and
    nothing shown, when no file manager could be started. Message thread. */
bool revealInFileManager (const juce::File& file);

/** Starts `program` with `arguments`, each one argument as given (no shell), without
    waiting for it. False when it cannot be started (for example, not installed). */
bool startDetached (const juce::String& program, const juce::StringArray& arguments);
} // namespace tuvo::platform
