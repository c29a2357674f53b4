#include "EditorFixture.h"

#include "editor/theme/Theme.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

namespace
{
namespace colour = tuvo::theme::colour;
using tuvo::test::EditorFixture;
using A = tuvo::test::EditorAccess;

TEST (RecordButton, StartStopAndTheSavedNotice)
{
    EditorFixture f;
    auto& e = f.ed();
    auto& rec = A::recButton (e);
    f.processor().setRateAndBufferSizeDetails (48000.0, 128); // as the app's running device does

    rec.onClick();
    ASSERT_TRUE (f.processor().getTakeRecorder().isRecording());
    EXPECT_EQ (rec.getButtonText(), juce::String::fromUTF8 ("\xe2\x96\xa0 Stop 0:00"));
    EXPECT_EQ (rec.findColour (juce::TextButton::buttonColourId), colour::danger);
    EXPECT_EQ (rec.findColour (juce::TextButton::textColourOffId), colour::text);

    // Two seconds of recorded audio advance the elapsed time, refreshed by the tick.
    const auto tone = tuvo::test::sine (440.0, 48000.0, 128, 0.5f);
    for (int block = 0; block < 2 * 48000 / 128 + 1; ++block)
        f.harness.run (tone);
    f.tick();
    EXPECT_EQ (rec.getButtonText(), juce::String::fromUTF8 ("\xe2\x96\xa0 Stop 0:02"));

    rec.onClick();
    EXPECT_FALSE (f.processor().getTakeRecorder().isRecording());
    EXPECT_EQ (rec.getButtonText(), juce::String::fromUTF8 ("\xe2\x97\x8f Rec"));
    EXPECT_FALSE (rec.isColourSpecified (juce::TextButton::buttonColourId));

    const auto takes = f.takes.root.findChildFiles (juce::File::findFiles, false, "*.wav");
    ASSERT_EQ (takes.size(), 1);
    const auto name = takes[0].getFileName();
    EXPECT_TRUE (name.startsWith ("Take ")) << name;
    EXPECT_GT (takes[0].getSize(), 2 * 48000 * 3);

    f.tick();
    EXPECT_EQ (A::statusLabel (e).getText(), "Saved: Music > Chordwell > " + name);
    EXPECT_EQ (A::statusLabel (e).findColour (juce::Label::textColourId), colour::amber);
    EXPECT_EQ (A::noticeTicks (e), 149);
}

TEST (RecordButton, NoRunningDeviceGivesTheFailureNotice)
{
    EditorFixture f; // never given a sample rate by a device
    auto& rec = A::recButton (f.ed());

    rec.onClick();
    EXPECT_FALSE (f.processor().getTakeRecorder().isRecording());
    EXPECT_EQ (rec.getButtonText(), juce::String::fromUTF8 ("\xe2\x97\x8f Rec"));
    f.tick();
    EXPECT_EQ (A::statusLabel (f.ed()).getText(), "Couldn't start recording. Check the audio device is running.");
    EXPECT_TRUE (f.takes.root.findChildFiles (juce::File::findFiles, true).isEmpty());
}
} // namespace
