/*
 * Connects the Rec button to the recorder. toggle() starts a take at the window's sample rate and
 * channel count, or stops the running take. stop() reads how the take ended and posts one notice.
 * follow() is called with the device's state and stops a take that cannot continue. showButton()
 * redraws the header's recording display from the recorder. Every effect on the window goes
 * through the Window struct's header and callbacks.
 */
#include "TakeControl.h"

#include "editor/header/Header.h"
#include "editor/platform/DesktopLaunch.h"
#include "editor/status/StatusText.h"

namespace tuvo::ui
{
TakeControl::TakeControl (TakeRecorder& recorderToUse, Window windowAround)
    : recorder (recorderToUse),
      window (std::move (windowAround))
{
}

void TakeControl::showButton()
{
    const bool recording = recorder.isRecording();
    // The elapsed time is passed only while a take runs; otherwise 0 goes to the header.
    window.header.showRecording (recording, recording ? recorder.getElapsedSeconds() : 0);
}

void TakeControl::toggle()
{
    if (recorder.isRecording())
    {
        stop();
        return;
    }

    // Recording needs sound coming: without a running device a take would stay empty.
    if (! window.deviceRunning())
    {
        window.showNotice ("Couldn't start recording. Check the audio device is running.");
        return;
    }

    // A failed start returns an empty File. The channel count is floored at 1, so a device
    // reporting 0 channels still gets a one-channel take.
    if (recorder.startTake (window.sampleRate(), juce::jmax (1, window.numChannels())) == juce::File())
    {
        if (recorder.getStartProblem() == TakeRecorder::StartProblem::folderProblem)
            window.showNotice ("Couldn't start recording in " + recorder.getStartProblemDetail());
        else
            window.showNotice ("Couldn't start recording. Check the audio device is running.");
    }

    // Runs whether the start succeeded or failed, so the button matches the recorder either way.
    showButton();
}

void TakeControl::stop()
{
    // The write-failure flag and the device state are read before stopTake(), so they describe the
    // moment of stopping. A device counts as gone only when there was no write failure.
    const bool deviceGone = ! recorder.hasWriteFailed() && ! window.deviceRunning();
    // The rate is floored at 1 to avoid dividing by zero. For example, 96000 samples at 48000 Hz
    // gives 2.0 seconds.
    const double seconds = (double) recorder.getSamplesWritten() / juce::jmax (1.0, window.sampleRate());
    const juce::File take (recorder.stopTake());
    const auto& stopped = recorder.getLastStop();

    // Cases are checked in order: write failure, then lost device, then a normal save. Without a
    // failure and without a file on disk, no notice is shown.
    if (stopped.writeFailed)
        window.showNotice (takeStoppedText (stopped.failure == "No space left on device", stopped.failure, stopped.seconds));
    else if (deviceGone && take.existsAsFile())
        window.showNotice ("The audio device stopped: take stopped at " + takeTimeText (seconds));
    else if (take.existsAsFile())
    {
        // The file manager is opened only for a take that ended normally.
        platform::revealInFileManager (take);
        window.showNotice ("Saved: Music > Chordwell > " + take.getFileName());
    }

    showButton();
}

void TakeControl::follow (bool deviceRunning)
{
    if (! recorder.isRecording())
        return;

    // A failed write or a stopped device ends the take; otherwise only the running time is
    // refreshed.
    if (recorder.hasWriteFailed() || ! deviceRunning)
        stop();
    else
        showButton();
}
} // namespace tuvo::ui
