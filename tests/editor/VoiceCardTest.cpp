/*
 * Tests a single voice card and its level bar without an editor. CardFixture builds a card and
 * takes references to its labels, knob and meter through EditorControls. Each test feeds
 * card.update one voice state per tick, then checks the interval text and name, the colours, the
 * knob's glide position and the changes update reports for repainting. The pure helpers for
 * interval text, descriptions and scale-step names are checked directly. LevelBar's rise, fall,
 * peak hold and painting are checked on their own.
 */
#include "editor/cards/VoiceCard.h"
#include "editor/cards/LevelBar.h"
#include "editor/theme/Theme.h"
#include "tests/editor/EditorControls.h"

#include <gtest/gtest.h>

namespace
{
namespace colour = tuvo::theme::colour;
using namespace tuvo::ui;
using A = tuvo::test::EditorControls;

/** A card alone, with its parts. */
struct CardFixture
{
    // Declared first so the card is constructed before the references below bind to its parts.
    VoiceCard card { 1 };
    juce::Label& interval = A::cardInterval (card);
    juce::Label& intervalName = A::cardIntervalName (card);
    juce::Slider& knob = A::cardKnob (card);
    LevelBar& meter = A::cardMeter (card);
};

TEST (VoiceCard, IntervalTextsAndNames)
{
    const struct
    {
        int interval;
        bool muted;
        const char* number;
        const char* name;
    } cases[] = {
        { 0, false, "0", "unison" },
        { 3, false, "+3", "minor 3rd up" },
        { 12, false, "+12", "octave up" },
        { 13, false, "+13", "octave + minor 2nd up" },
        { 19, false, "+19", "octave + 5th up" },
        { 24, false, "+24", "2 octaves up" },
        { -1, false, "-1", "minor 2nd down" },
        { -12, false, "-12", "octave down" },
        { -24, false, "-24", "2 octaves down" },
        { 5, true, "+5", "muted" },
    };

    for (const auto& c : cases)
    {
        // Positive intervals carry a plus sign and 0 has none. Beyond 12 the name adds octaves, so
        // 19 is octave + 5th and 24 is 2 octaves.
        EXPECT_EQ (intervalText (c.interval), c.number);
        // Muted replaces the name whatever the interval.
        EXPECT_EQ (intervalDescription (c.interval, c.muted), c.name);
    }
}

TEST (VoiceCard, InScaleModeTheNameSaysTheStepAndTheQualitySungNow)
{
    const struct
    {
        int interval, shift, scaleSize;
        const char* name;
    } cases[] = {
        { 4, 3, 7, "3rd up (minor)" },
        { 3, 4, 7, "3rd up (major)" },
        { 7, 7, 7, "5th up" },
        { 7, 6, 7, "5th up (diminished)" },
        { 5, 6, 7, "4th up (augmented)" },
        { 10, 9, 7, "7th up (diminished)" },
        { -4, -4, 7, "3rd down (major)" },
        { -9, -8, 7, "6th down (minor)" },
        { 12, 12, 7, "octave up" },
        { 16, 15, 7, "octave + 3rd up (minor)" },
        { 24, 24, 7, "2 octaves up" },
        { 4, 2, 5, "major 2nd up" }, // five notes: the interval sung, by its own name
        { 4, 0, 7, "unison" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (scaleStepDescription (c.interval, c.shift, c.scaleSize), c.name) << c.interval << " sung as " << c.shift;

    // A card in Scale mode names what its voice sings; muted or at 0 it reads as before.
    CardFixture f;
    auto& [card, interval, intervalName, knob, meter] = f;
    EXPECT_TRUE (knob.getTooltip().startsWith ("Interval in semitones (-24 to +24)."));
    // Fields in the order these cases use them: interval, mute, level, scale mode, scale size, and
    // the shift sung. Here 7 and 3 describe a minor third.
    card.update ({ 4.0f, 0.0f, 0.0f, true, 7, 3 }, false);
    EXPECT_EQ (interval.getText(), "+4") << "the knob's interval stays";
    EXPECT_EQ (intervalName.getText(), "3rd up (minor)");
    EXPECT_TRUE (knob.getTooltip().startsWith ("Scale steps (-24 to +24): 3-4 a third, 7 a fifth,")) << "the number is a step";
    card.update ({ 4.0f, 1.0f, 0.0f, true, 7, 3 }, false);
    // Mute 1 overrides the scale-step name.
    EXPECT_EQ (intervalName.getText(), "muted");
    // With scale mode off, the semitone name and the semitone tooltip return even though a shift
    // is given.
    card.update ({ 4.0f, 0.0f, 0.0f, false, 7, 4 }, false);
    EXPECT_EQ (intervalName.getText(), "major 3rd up");
    EXPECT_TRUE (knob.getTooltip().startsWith ("Interval in semitones (-24 to +24)."));
}

TEST (VoiceCard, AnIntervalChangeFlashesAndGlides)
{
    CardFixture f;
    auto& [card, interval, intervalName, knob, meter] = f;

    // B goes from 0 to +7: flash for 6 ticks, glide by 45 % of what is left.
    auto changes = card.update ({ 7.0f, 0.0f, 0.0f }, false);
    EXPECT_TRUE (changes.card);
    EXPECT_TRUE (changes.liveChanged);
    EXPECT_TRUE (card.isLive());
    // The change tick counts as the first of six, leaving 5.
    EXPECT_EQ (card.getFlashTicks(), 5);
    EXPECT_EQ (interval.getText(), "+7");
    EXPECT_EQ (intervalName.getText(), "5th up");
    EXPECT_EQ (interval.findColour (juce::Label::textColourId), colour::lime);

    const float target = 31.0f / 48.0f;
    float expected = 0.5f + (target - 0.5f) * 0.45f;
    EXPECT_FLOAT_EQ (card.getDisplayPos(), expected);
    // The glide position is also published on the knob as a property, for drawing.
    EXPECT_FLOAT_EQ ((float) knob.getProperties()["tuvoDisplayPos"], expected);

    int ticks = 1;
    // Feeds the same state every tick. Each tick reports a knob change until the glide ends.
    while (card.isGliding())
    {
        expected += (target - expected) * 0.45f;
        changes = card.update ({ 7.0f, 0.0f, 0.0f }, false);
        EXPECT_TRUE (changes.knob);
        ++ticks;
        if (card.isGliding())
        {
            EXPECT_FLOAT_EQ (card.getDisplayPos(), expected);
        }
        ASSERT_LT (ticks, 20);
    }
    EXPECT_FLOAT_EQ (card.getDisplayPos(), target);
    // The property is removed once the glide finishes, so the knob draws its real value.
    EXPECT_FALSE (knob.getProperties().contains ("tuvoDisplayPos"));
    EXPECT_EQ (ticks, 8); // 7/48 left, times 0.55 per tick, is below 0.002 after 8 ticks

    // The flash ends on the sixth tick after the change, asking for one card repaint.
    EXPECT_EQ (card.getFlashTicks(), 0);

    changes = card.update ({ 7.0f, 0.0f, 0.0f }, false);
    // A settled card with its flash over reports nothing to repaint.
    EXPECT_FALSE (changes.card || changes.knob || changes.meter || changes.liveChanged);
}

TEST (VoiceCard, NoGlideWhileTheMouseHoldsTheKnob)
{
    CardFixture f;
    auto& [card, interval, intervalName, knob, meter] = f;
    // True means the mouse holds the knob, so the display jumps straight to (-12 + 24) / 48 with
    // no glide.
    const auto changes = card.update ({ -12.0f, 0.0f, 0.0f }, true);

    EXPECT_TRUE (changes.card); // still flashes
    EXPECT_EQ (card.getFlashTicks(), 5);
    EXPECT_FALSE (card.isGliding());
    EXPECT_FLOAT_EQ (card.getDisplayPos(), 12.0f / 48.0f);
    EXPECT_FALSE (knob.getProperties().contains ("tuvoDisplayPos"));

    // A glide under way stops as soon as the knob is grabbed.
    card.update ({ 5.0f, 0.0f, 0.0f }, false);
    EXPECT_TRUE (card.isGliding());
    // Grabbing mid-glide snaps straight to the target, (5 + 24) / 48 = 29/48.
    card.update ({ 5.0f, 0.0f, 0.0f }, true);
    EXPECT_FALSE (card.isGliding());
    EXPECT_FLOAT_EQ (card.getDisplayPos(), 29.0f / 48.0f);
}

TEST (VoiceCard, MutedVoice)
{
    CardFixture f;
    auto& [card, interval, intervalName, knob, meter] = f;
    // Level 1 drives the meter near full.
    card.update ({ 5.0f, 0.0f, 1.0f }, false);
    EXPECT_TRUE (card.isLive());
    EXPECT_GT (meter.getLevel(), 0.9f);

    // Muting flips the live state, which is reported as liveChanged.
    const auto changes = card.update ({ 5.0f, 1.0f, 1.0f }, false);
    EXPECT_TRUE (changes.liveChanged);
    EXPECT_FALSE (card.isLive());
    EXPECT_EQ (intervalName.getText(), "muted");
    EXPECT_EQ (intervalName.findColour (juce::Label::textColourId), colour::amber);
    EXPECT_EQ (interval.findColour (juce::Label::textColourId), colour::textDim);
    EXPECT_EQ (interval.getText(), "+5");
    // The meter falls by its own ballistics instead of dropping straight to 0.
    EXPECT_LT (meter.getLevel(), 0.9f); // falling towards 0

    card.update ({ 0.0f, 0.0f, 0.0f }, false);
    EXPECT_EQ (interval.getText(), "0");
    // At 0 the interval reads in plain text colour, not lime, even though it just changed.
    EXPECT_EQ (interval.findColour (juce::Label::textColourId), colour::text);
}

TEST (LevelBar, Ballistics)
{
    LevelBar bar (colour::lime, colour::text);

    // advance returns whether a repaint is needed.
    EXPECT_FALSE (bar.advance (0.0f)); // silence stays empty and asks for nothing
    EXPECT_EQ (bar.getLevel(), 0.0f);

    // The rise is instant and starts the 20-tick peak hold.
    EXPECT_TRUE (bar.advance (1.0f)); // instant rise
    EXPECT_FLOAT_EQ (bar.getLevel(), 1.0f);
    EXPECT_FLOAT_EQ (bar.getPeak(), 1.0f);
    EXPECT_EQ (bar.getHoldTicks(), 20);

    // The level falls by 12 % per tick; the peak holds for 20 ticks, then falls 0.012.
    for (int t = 0; t < 20; ++t)
    {
        bar.advance (0.0f);
        EXPECT_FLOAT_EQ (bar.getPeak(), 1.0f) << t;
    }
    // Twenty falls of 12% leave 0.88 to the 20th power, about 0.078.
    EXPECT_NEAR (bar.getLevel(), std::pow (0.88f, 20.0f), 1e-6f);
    bar.advance (0.0f);
    // Once the hold runs out, the peak falls 0.012 per tick.
    EXPECT_FLOAT_EQ (bar.getPeak(), 1.0f - 0.012f);

    // Falling below 0.002 empties the bar; the peak never drops below the level.
    for (int t = 0; t < 200; ++t)
        bar.advance (0.0f);
    // Both snap to 0 once below 0.002, and advancing an empty bar asks for nothing.
    EXPECT_EQ (bar.getLevel(), 0.0f);
    EXPECT_EQ (bar.getPeak(), 0.0f);
    EXPECT_FALSE (bar.advance (0.0f));

    // Repaint only for moves above 0.002.
    EXPECT_TRUE (bar.advance (0.3f));
    // A move of 0.001 from 0.3 is under the 0.002 threshold; a move to 0.31 is over it.
    EXPECT_FALSE (bar.advance (0.301f));
    EXPECT_TRUE (bar.advance (0.31f));
}

TEST (LevelBar, Paint)
{
    LevelBar bar (colour::lime, colour::text);
    // At 6 by 60 pixels, level 0.5 fills the lower 30 rows.
    bar.setSize (6, 60);
    bar.advance (0.5f);

    juce::Image image (juce::Image::ARGB, 6, 60, true);
    juce::Graphics g (image);
    bar.paintEntireComponent (g, false);

    // With the fill covering y 30 to 60, y 50 lies inside it and y 15 above it. The peak tick is
    // drawn at y 30.
    EXPECT_EQ (image.getPixelAt (3, 50), colour::lime); // the level's half
    EXPECT_EQ (image.getPixelAt (3, 15), colour::bg);   // above it
    EXPECT_EQ (image.getPixelAt (3, 30), colour::text); // the peak tick at the level
}
} // namespace
