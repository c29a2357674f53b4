/*
 * Checks whether a window can be shown by opening and closing an X connection through libX11,
 * which is loaded at run time, and returns the reason as one sentence when it cannot. Other
 * platforms always get an empty string.
 */
#include "DisplayCheck.h"

#if JUCE_LINUX || JUCE_BSD
#include <cstdlib>
#include <dlfcn.h>
#endif

namespace tuvo::platform
{
juce::String displayProblem()
{
#if JUCE_LINUX || JUCE_BSD
    const char* variable = std::getenv ("DISPLAY");
    // An unset or empty DISPLAY falls back to ":0.0", and the message then adds that the variable
    // was not set.
    const juce::String name = variable != nullptr && *variable != '\0' ? juce::String (variable) : juce::String (":0.0");
    const juce::String which = variable != nullptr && *variable != '\0' ? "\"" + name + "\""
                                                                        : "\"" + name + "\" (DISPLAY is not set)";

    // JUCE loads libX11 at run time too; the app does not link it.
    void* library = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (library == nullptr)
        return "cannot open the display " + which + ": libX11.so.6 is not installed";

    using OpenDisplay = void* (*) (const char*);
    using CloseDisplay = int (*) (void*);
    // Both symbols must resolve; a library missing either one is reported as unusable rather than
    // called.
    auto* openDisplay = reinterpret_cast<OpenDisplay> (::dlsym (library, "XOpenDisplay"));
    auto* closeDisplay = reinterpret_cast<CloseDisplay> (::dlsym (library, "XCloseDisplay"));

    // Left empty when the display opened and closed, which the header defines as no problem.
    juce::String problem;
    if (openDisplay == nullptr || closeDisplay == nullptr)
        problem = "cannot open the display " + which + ": libX11.so.6 is unusable";
    else if (void* display = openDisplay (name.toRawUTF8()))
        closeDisplay (display);
    else
        problem = "cannot open the display " + which + "; Chordwell needs a graphical session";

    ::dlclose (library);
    return problem;
#else
    return {};
#endif
}
} // namespace tuvo::platform
