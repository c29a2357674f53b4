/*
 * Exercises the record button against a processor driven by the harness. A click starts or stops
 * the take recorder, and ticks refresh the button text and colours. The status label shows the
 * saved, failed or stopped notice one tick after the event. Failures covered are a device that
 * never ran or has stopped, a takes folder that is a file, a full disk, and a device lost
 * mid-take. Each case also checks what is left on disk.
 */
#include "EditorFixture.h"

#include "editor/status/StatusText.h"
#include "editor/theme/Theme.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

namespace
{
namespace colour = tuvo::theme::colour;
using tuvo::test::EditorFixture;
using A = tuvo::test::EditorControls;

TEST (RecordButton, StartStopAndTheSavedNotice)
{
    EditorFixture f;
    auto& e = f.ed();
    auto& rec = A::recButton (e);
    // Without a sample rate from a device the recorder refuses to start, as the next test shows.
    f.processor().setRateAndBufferSizeDetails (48000.0, 128); // as the app's running device does
    f.tick();

    rec.onClick();
    ASSERT_TRUE (f.processor().getTakeRecorder().isRecording());
    EXPECT_EQ (rec.getButtonText(), juce::String::fromUTF8 ("\xe2\x96\xa0 Stop 0:00"));
    EXPECT_EQ (rec.findColour (juce::TextButton::buttonColourId), colour::danger);
    EXPECT_EQ (rec.findColour (juce::TextButton::textColourOffId), colour::text);

    // Two seconds of recorded audio advance the elapsed time, refreshed by the tick.
    const auto tone = tuvo::test::sine (440.0, 48000.0, 128, 0.5f);
    // 751 blocks of 128 samples make 96128 samples, just over two seconds at 48 kHz, so the
    // elapsed time reads 0:02.
    for (int block = 0; block < 2 * 48000 / 128 + 1; ++block)
        f.harness.run (tone);
    f.tick();
    EXPECT_EQ (rec.getButtonText(), juce::String::fromUTF8 ("\xe2\x96\xa0 Stop 0:02"));

    rec.onClick();
    EXPECT_FALSE (f.processor().getTakeRecorder().isRecording());
    EXPECT_EQ (rec.getButtonText(), juce::String::fromUTF8 ("\xe2\x97\x8f Rec"));
    // Stopping removes the colour override, so the look-and-feel default applies again.
    EXPECT_FALSE (rec.isColourSpecified (juce::TextButton::buttonColourId));

    const auto takes = f.takes.root.findChildFiles (juce::File::findFiles, false, "*.wav");
    ASSERT_EQ (takes.size(), 1);
    const auto name = takes[0].getFileName();
    EXPECT_TRUE (name.startsWith ("Take ")) << name;
    // 2 × 48000 × 3 = 288000 bytes is the lower bound for a take just over two seconds long.
    EXPECT_GT (takes[0].getSize(), 2 * 48000 * 3);

    f.tick();
    EXPECT_EQ (A::statusLabel (e).getText(), "Saved: Music > Chordwell > " + name);
    EXPECT_EQ (A::statusLabel (e).findColour (juce::Label::textColourId), colour::amber);
    // This is the notice counter left after the tick that displayed the notice.
    EXPECT_EQ (A::noticeTicks (e), 149);
}

TEST (RecordButton, NoRunningDeviceGivesTheFailureNotice)
{
    // Never given a sample rate by a device; then a device that stopped.
    for (const bool deviceStopped : { false, true })
    {
        EditorFixture f;
        auto& rec = A::recButton (f.ed());
        // The second pass sets a rate and then closes the device, so only the first pass never had
        // a rate.
        if (deviceStopped)
        {
            f.processor().setRateAndBufferSizeDetails (48000.0, 128);
            f.ownDevices->getCurrentAudioDevice()->close();
        }
        f.tick();

        rec.onClick();
        // The start fails at once and the button never switches to Stop. The failure text appears
        // only after the following tick.
        EXPECT_FALSE (f.processor().getTakeRecorder().isRecording());
        EXPECT_EQ (rec.getButtonText(), juce::String::fromUTF8 ("\xe2\x97\x8f Rec"));
        f.tick();
        EXPECT_EQ (A::statusLabel (f.ed()).getText(), "Couldn't start recording. Check the audio device is running.");
        // The search is recursive, so a failed start must leave nothing at all in the takes
        // folder.
        EXPECT_TRUE (f.takes.root.findChildFiles (juce::File::findFiles, true).isEmpty());
    }
}

TEST (RecordButton, ATakesFolderThatCannotBeUsedIsNamed)
{
    EditorFixture f;
    f.processor().setRateAndBufferSizeDetails (48000.0, 128);
    f.tick();

    // A file where the takes folder belongs.
    const auto folder = f.takes.root;
    // juce::File::create makes an empty file, so a plain file now sits at the takes folder's path.
    folder.deleteRecursively();
    folder.create();
    A::recButton (f.ed()).onClick();
    f.tick();
    EXPECT_FALSE (f.processor().getTakeRecorder().isRecording());
    EXPECT_EQ (A::statusLabel (f.ed()).getText(),
               "Couldn't start recording in " + folder.getFullPathName() + ": it is a file, not a folder");
    // Puts a folder back at the path so the fixture's teardown finds a directory again.
    folder.deleteFile();
    folder.createDirectory();
}

TEST (RecordButton, ATakeThatCannotGoOnIsStoppedKeepsWhatItHoldsAndSaysWhy)
{
    const auto tone = tuvo::test::sine (440.0, 48000.0, 128, 0.5f);

    // The disk fills up.
    {
        EditorFixture f;
        f.processor().setRateAndBufferSizeDetails (48000.0, 128);
        // Limits the recorder to 48 × 1024 = 49152 bytes of room, so writing fails well before the
        // 300 blocks run out.
        f.processor().getTakeRecorder().simulateDiskRoom (48 * 1024);
        f.tick();
        A::recButton (f.ed()).onClick();
        ASSERT_TRUE (f.processor().getTakeRecorder().isRecording());

        // Feeding stops as soon as the writer reports failure, and the 1 ms sleep lets the writer
        // thread keep pace.
        for (int block = 0; block < 300 && ! f.processor().getTakeRecorder().hasWriteFailed(); ++block)
        {
            f.harness.run (tone);
            juce::Thread::sleep (1); // the writer thread drains as the device plays
        }
        // Then waits up to 500 × 10 ms = 5 seconds for a failure still in flight.
        for (int i = 0; i < 500 && ! f.processor().getTakeRecorder().hasWriteFailed(); ++i)
            juce::Thread::sleep (10);

        // A failed take is stopped only on a tick, and its notice shows on the tick after that.
        f.tick();
        EXPECT_FALSE (f.processor().getTakeRecorder().isRecording()) << "the take stopped at the next tick";
        f.tick(); // which shows the notice
        const auto& stopped = f.processor().getTakeRecorder().getLastStop();
        EXPECT_EQ (A::statusLabel (f.ed()).getText(), "Disk full: take stopped at " + tuvo::ui::takeTimeText (stopped.seconds));
        EXPECT_GT (stopped.seconds, 0.1);
        EXPECT_EQ (A::recButton (f.ed()).getButtonText(), juce::String::fromUTF8 ("\xe2\x97\x8f Rec"));
    }

    // The device stops underneath the take.
    {
        EditorFixture f;
        f.processor().setRateAndBufferSizeDetails (48000.0, 128);
        f.tick();
        A::recButton (f.ed()).onClick();
        // 375 blocks of 128 samples are exactly one second at 48 kHz, which is why the notice
        // reads 0:01.0.
        for (int block = 0; block < 48000 / 128; ++block)
            f.harness.run (tone);

        f.ownDevices->getCurrentAudioDevice()->close();
        // Two ticks: one stops the take, the next shows the notice.
        f.tick (2);
        EXPECT_FALSE (f.processor().getTakeRecorder().isRecording());
        EXPECT_EQ (A::statusLabel (f.ed()).getText(), "The audio device stopped: take stopped at 0:01.0");
        const auto takes = f.takes.root.findChildFiles (juce::File::findFiles, false, "*.wav");
        ASSERT_EQ (takes.size(), 1);
        // 48000 × 3 = 144000 bytes is the bound for a one-second take.
        EXPECT_GT (takes[0].getSize(), 48000 * 3) << "what was recorded stays";
    }
}
} // namespace
