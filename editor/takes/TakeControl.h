#pragma once

#include "engine/recording/TakeRecorder.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace tuvo::ui
{
class Header;

/*  The Rec button of the app: starts and stops takes of what Chordwell plays, keeps the
    button's time running, stops a take that can go on no longer (its file cannot be
    written, the device stopped), and says in the status line how each take went.
    Message thread.
*/
class TakeControl final
{
public:
    /** What a take needs from the window around it. */
    struct Window
    {
        Header& header;
        std::function<void (const juce::String&)> showNotice;
        std::function<bool()> deviceRunning; // sound is coming in
        std::function<double()> sampleRate;
        std::function<int()> numChannels;
    };

    TakeControl (TakeRecorder& recorder, Window window);

    /** The Rec button: starts a take, or stops the running one. */
    void toggle();
    /** Stops the take and says how it went: saved, or stopped by a failure. */
    void stop();
    /** After each reading: a take that can go on no longer stops; the button's time runs. */
    void follow (bool deviceRunning);
    /** The button as the recorder stands. */
    void showButton();

private:
    TakeRecorder& recorder;
    Window window;
};
} // namespace tuvo::ui
