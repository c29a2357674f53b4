/*
 * Checks the button, toggle, knob, menu, tooltip and font choices of the look-and-feel. Some tests
 * call its static colour helpers directly. Others paint a real component into an image and sample
 * chosen pixels. The static helpers read the style from the button alone, so they need no
 * look-and-feel instance; painting attaches an instance only for the length of one paint.
 */
#include "editor/theme/Theme.h"
#include "editor/theme/TuvoLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
namespace colour = tuvo::theme::colour;
using LnF = tuvo::TuvoLookAndFeel;

// Fully transparent: the expected value wherever a style draws no fill or outline.
const juce::Colour none = juce::Colours::transparentBlack;
// Stands for the background colour the framework passes in; a result equal to it means the helper
// fell back to the caller's colour.
const juce::Colour passedIn = juce::Colours::red;

// Attaches the look-and-feel, paints the whole component into a transparent ARGB image of its
// size, then detaches it again, so the component never keeps pointing at the look-and-feel after
// this call.
juce::Image paintComponent (juce::Component& c, LnF& lookAndFeel)
{
    c.setLookAndFeel (&lookAndFeel);
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, false);
    c.setLookAndFeel (nullptr);
    return image;
}

TEST (LookAndFeel, StyleTable)
{
    // Each row pairs a style with the fill, outline and text it must yield for an enabled,
    // untoggled button with no pointer over it.
    const struct
    {
        tuvo::ButtonStyle style;
        juce::Colour fill, outline, text;
    } cases[] = {
        { tuvo::ButtonStyle::standard, colour::card, colour::border, colour::text },
        { tuvo::ButtonStyle::accent, colour::lime, none, colour::bg },
        { tuvo::ButtonStyle::quiet, none, none, colour::textMuted },
        { tuvo::ButtonStyle::warning, colour::dangerFill, colour::danger.withAlpha ((juce::uint8) 0x80), colour::amber },
        { (tuvo::ButtonStyle) 7, passedIn, none, none }, // one this build does not know
    };

    for (const auto& c : cases)
    {
        // Tags each failure with the numeric style, since every row uses the same button text.
        SCOPED_TRACE ((int) c.style);
        juce::TextButton button ("x");
        LnF::setStyle (button, c.style);

        EXPECT_EQ (LnF::styleOf (button), c.style);
        // The two false arguments are "mouse over" and "mouse down", so this is the resting fill.
        EXPECT_EQ (LnF::backgroundFillFor (button, passedIn, false, false), c.fill);
        EXPECT_EQ (LnF::outlineFor (button, passedIn), c.outline);
        EXPECT_EQ (LnF::textColourFor (button), c.text);
    }

    // A button never given a style reads back as standard and gets the card fill rather than the
    // passed-in colour.
    juce::TextButton plain ("x");
    EXPECT_EQ (LnF::styleOf (plain), tuvo::ButtonStyle::standard);
    EXPECT_EQ (LnF::backgroundFillFor (plain, passedIn, false, false), colour::card);
}

TEST (LookAndFeel, ToggledHighlightedDownAndDisabledButtons)
{
    juce::TextButton standard ("x"), accent ("x");
    LnF::setStyle (accent, tuvo::ButtonStyle::accent);

    // Toggled on: lime, no outline, bg text, whatever the style.
    standard.setToggleState (true, juce::dontSendNotification);
    // A toggled standard button takes the accent look: lime fill, no outline, background-coloured
    // text.
    EXPECT_EQ (LnF::backgroundFillFor (standard, passedIn, false, false), colour::lime);
    EXPECT_EQ (LnF::outlineFor (standard, passedIn), none);
    EXPECT_EQ (LnF::textColourFor (standard), colour::bg);
    accent.setToggleState (true, juce::dontSendNotification);
    // For an accent button toggling changes nothing, because its fill is lime either way.
    const auto accentOn = LnF::backgroundFillFor (accent, passedIn, false, false);
    accent.setToggleState (false, juce::dontSendNotification);
    EXPECT_EQ (accentOn, LnF::backgroundFillFor (accent, passedIn, false, false));
    standard.setToggleState (false, juce::dontSendNotification);

    // Mouse over and down: brighter then darker; a quiet (transparent) fill turns white.
    EXPECT_EQ (LnF::backgroundFillFor (standard, passedIn, true, false), colour::card.brighter (0.1f));
    // Down is applied on top of over: brighter by 0.1, then darker by 0.1, not the plain card
    // colour.
    EXPECT_EQ (LnF::backgroundFillFor (standard, passedIn, true, true), colour::card.brighter (0.1f).darker (0.1f));
    juce::TextButton quiet ("x");
    LnF::setStyle (quiet, tuvo::ButtonStyle::quiet);
    // A transparent quiet fill cannot be brightened, so hover gets white at alpha 0x0f and a press
    // gets white at alpha 0x1a.
    EXPECT_EQ (LnF::backgroundFillFor (quiet, passedIn, true, false), juce::Colours::white.withAlpha ((juce::uint8) 0x0f));
    EXPECT_EQ (LnF::backgroundFillFor (quiet, passedIn, false, true), juce::Colours::white.withAlpha ((juce::uint8) 0x1a));

    // The button's own colours replace the style's.
    standard.setColour (juce::TextButton::buttonColourId, colour::danger);
    standard.setColour (juce::TextButton::textColourOffId, colour::amber);
    // Colours set on the button itself override both the style's fill and its text colour.
    EXPECT_EQ (LnF::backgroundFillFor (standard, passedIn, false, false), colour::danger);
    EXPECT_EQ (LnF::textColourFor (standard), colour::amber);

    // Disabled, also through a disabled parent: faded fill and text, full outline.
    juce::Component parent;
    juce::TextButton child ("x");
    parent.addAndMakeVisible (child);
    // Only the parent is disabled, so the helpers must check whether the button is enabled through
    // its parents, not just its own flag.
    parent.setEnabled (false);
    // Disabled fades the fill to alpha 0x66 and the text to alpha 0x80 but keeps the outline at
    // full strength.
    EXPECT_EQ (LnF::backgroundFillFor (child, passedIn, false, false), colour::card.withAlpha ((juce::uint8) 0x66));
    EXPECT_EQ (LnF::textColourFor (child), colour::text.withAlpha ((juce::uint8) 0x80));
    EXPECT_EQ (LnF::outlineFor (child, passedIn), colour::border);
}

TEST (LookAndFeel, ButtonsArePaintedInTheirStyle)
{
    LnF lookAndFeel;
    juce::TextButton standard ("Maps"), accent ("Done");
    LnF::setStyle (accent, tuvo::ButtonStyle::accent);
    // 60 by 26 leaves room for a pixel left of the centred text at x 3, halfway down at y 13.
    standard.setSize (60, 26);
    accent.setSize (60, 26);

    const auto plainImage = paintComponent (standard, lookAndFeel);
    EXPECT_EQ (plainImage.getPixelAt (3, 13), colour::card);   // fill, left of the text
    // Row 0 at mid-width falls on the outline, not the fill.
    EXPECT_EQ (plainImage.getPixelAt (30, 0), colour::border); // the outline along the top
    const auto accentImage = paintComponent (accent, lookAndFeel);
    EXPECT_EQ (accentImage.getPixelAt (3, 13), colour::lime);
}

TEST (LookAndFeel, ToggleSwitchTexts)
{
    juce::ToggleButton mute ("Mute"), input ("USB Keyboard");
    // Off, the switch shows the button name in capitals.
    EXPECT_EQ (LnF::toggleTextFor (mute), "MUTE");
    mute.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (LnF::toggleTextFor (mute), "MUTED");

    // The "tuvoOnText" property replaces the on text, here keeping the name as typed.
    input.getProperties().set ("tuvoOnText", "USB Keyboard");
    input.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (LnF::toggleTextFor (input), "USB Keyboard");

    // On, the switch is filled amber.
    LnF lookAndFeel;
    mute.setSize (72, 24);
    // Pixel (4, 12) lies inside the switch body at this size.
    EXPECT_EQ (paintComponent (mute, lookAndFeel).getPixelAt (4, 12), colour::amber);
}

TEST (LookAndFeel, RotaryKnobColoursFollowItsValue)
{
    LnF lookAndFeel;
    juce::Slider knob (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    knob.setSize (92, 92);

    // The pointer dot sits at radius ri - 7 = 26 from the centre (46, 46).
    const auto pointerAt = [&] (double proportion) {
        const float angle = juce::MathConstants<float>::pi * (1.2f + 1.6f * (float) proportion);
        return juce::Point<int> (juce::roundToInt (46.0f + 26.0f * std::sin (angle)),
                                 juce::roundToInt (46.0f - 26.0f * std::cos (angle)));
    };

    // With a step of 1, value 0 sits at proportion 0.5, the middle of the sweep, and draws the dot
    // in the inactive text colour.
    knob.setRange (-24.0, 24.0, 1.0);
    knob.setValue (0.0);
    auto image = paintComponent (knob, lookAndFeel);
    EXPECT_EQ (image.getPixelAt (pointerAt (0.5).x, pointerAt (0.5).y), colour::text);

    knob.setValue (7.0);
    image = paintComponent (knob, lookAndFeel);
    // Value 7 in -24..24 is (7 + 24) / 48 = 31/48 of the sweep, and the dot there turns lime.
    const auto at7 = pointerAt (31.0 / 48.0);
    EXPECT_EQ (image.getPixelAt (at7.x, at7.y), colour::lime);

    // Off centre but at most 0.5 in magnitude: inactive colours.
    knob.setRange (-1.0, 1.0, 0.0);
    knob.setValue (0.4);
    image = paintComponent (knob, lookAndFeel);
    const auto at04 = pointerAt (0.7);
    EXPECT_EQ (image.getPixelAt (at04.x, at04.y), colour::text);

    // The display position replaces the value's position.
    knob.setRange (-24.0, 24.0, 1.0);
    knob.setValue (7.0);
    // With "tuvoDisplayPos" set, the dot is drawn at proportion 0.5 but keeps the lime of value 7,
    // and nothing lime remains where value 7 would put it.
    knob.getProperties().set ("tuvoDisplayPos", 0.5);
    image = paintComponent (knob, lookAndFeel);
    EXPECT_EQ (image.getPixelAt (pointerAt (0.5).x, pointerAt (0.5).y), colour::lime);
    EXPECT_NE (image.getPixelAt (at7.x, at7.y), colour::lime);
}

TEST (LookAndFeel, GainKnobsMeasureFromUnityWithAPointerOffCentre)
{
    LnF lookAndFeel;
    juce::Slider knob (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    knob.setSize (48, 40); // the IN and OUT knobs: centre (24, 20), track radius 15, disc 7
    knob.setRange (-24.0, 12.0, 0.1);
    // In -24..12, zero lies 24 of 36 units along the range, so unity sits at proportion 2/3.
    EXPECT_FLOAT_EQ (LnF::zeroPositionOf (knob), 2.0f / 3.0f);

    const auto at = [] (double proportion, float radius) {
        const float angle = juce::MathConstants<float>::pi * (1.2f + 1.6f * (float) proportion);
        return juce::Point<int> (juce::roundToInt (24.0f + radius * std::sin (angle)), juce::roundToInt (20.0f - radius * std::cos (angle)));
    };
    // Sums the three channels, to tell whether a pixel is visibly lighter than the panel.
    const auto brightness = [] (juce::Colour c) { return c.getRed() + c.getGreen() + c.getBlue(); };

    // Unity: no arc at all (the top of the track, -6 dB, is the track's own colour),
    // and the pointer reaches out from the centre towards the unity tick.
    knob.setValue (0.0);
    auto image = paintComponent (knob, lookAndFeel);
    // Proportion 0.5 of -24..12 is -6 dB, below unity, so at value 0 the track there keeps the
    // border colour.
    EXPECT_EQ (image.getPixelAt (at (0.5, 15.0f).x, at (0.5, 15.0f).y), colour::border);
    // The pointer is checked at radius 4.5, inside the 7-pixel disc, along the unity direction of
    // 2/3.
    const auto pointer = at (2.0 / 3.0, 4.5f);
    EXPECT_GT (brightness (image.getPixelAt (pointer.x, pointer.y)), brightness (colour::panel) + 200) << "a visible pointer";
    // A point at the same radius but at proportion 1/6 must show bare panel, so the pointer runs
    // only towards the value.
    const auto otherSide = at (1.0 / 6.0, 4.5f);
    EXPECT_EQ (image.getPixelAt (otherSide.x, otherSide.y), colour::panel);

    // +6 dB: a lime arc from unity up to the value, none below unity.
    knob.setValue (6.0);
    image = paintComponent (knob, lookAndFeel);
    // +6 dB lies at (6 + 24) / 36 = 5/6 of the sweep, on the arc drawn from unity.
    const auto arc = at (5.0 / 6.0, 15.0f);
    const auto arcPixel = image.getPixelAt (arc.x, arc.y);
    // Antialiasing blends the arc edge, so the test allows up to 60 of summed channel difference
    // from lime instead of an exact match.
    EXPECT_LT (std::abs (arcPixel.getRed() - colour::lime.getRed()) + std::abs (arcPixel.getGreen() - colour::lime.getGreen())
                   + std::abs (arcPixel.getBlue() - colour::lime.getBlue()),
               60)
        << "lime, with the edge's smoothing";
    // Values above unity add no arc below unity, so -6 dB stays track-coloured.
    EXPECT_EQ (image.getPixelAt (at (0.5, 15.0f).x, at (0.5, 15.0f).y), colour::border);

    // The voice knobs keep their middle: -24..24 has its zero there.
    knob.setRange (-24.0, 24.0, 1.0);
    EXPECT_FLOAT_EQ (LnF::zeroPositionOf (knob), 0.5f);
    knob.setRange (1.0, 10.0, 1.0);
    // When zero falls outside the range, zeroPositionOf falls back to the middle.
    EXPECT_FLOAT_EQ (LnF::zeroPositionOf (knob), 0.5f) << "no zero in range: the middle";
}

TEST (LookAndFeel, MenusAreFramedInThePalette)
{
    LnF lookAndFeel;
    juce::Image image (juce::Image::RGB, 120, 60, true);
    juce::Graphics g (image);
    // Paints only the background onto an opaque image with default options, without any menu
    // items.
    lookAndFeel.drawPopupMenuBackgroundWithOptions (g, 120, 60, juce::PopupMenu::Options());
    // Corner and right-edge pixels carry the border; the centre is panel-filled.
    EXPECT_EQ (image.getPixelAt (0, 0), colour::border);
    EXPECT_EQ (image.getPixelAt (119, 30), colour::border);
    EXPECT_EQ (image.getPixelAt (60, 30), colour::panel);
    // The temporary combo box lives until the end of the full expression, long enough for the font
    // query.
    EXPECT_EQ (lookAndFeel.getComboBoxFont (*std::make_unique<juce::ComboBox>()).getTypefaceName(), "Outfit");
}

TEST (LookAndFeel, TooltipsStayOnScreen)
{
    LnF lookAndFeel;
    const juce::Rectangle<int> screen (0, 0, 1920, 1080);

    // The requested point is 10 by 5 pixels from the screen's bottom-right corner, so the tip must
    // move up and to the left of it.
    const auto nearCorner = lookAndFeel.getTooltipBounds ("Maps", { 1910, 1075 }, screen);
    EXPECT_TRUE (screen.contains (nearCorner));
    EXPECT_LT (nearCorner.getRight(), 1910);
    EXPECT_LT (nearCorner.getBottom(), 1075);

    const auto topLeft = lookAndFeel.getTooltipBounds ("Maps", { 100, 100 }, screen);
    // Away from the edges, the tip sits 24 pixels right of and 6 pixels below the requested point.
    EXPECT_EQ (topLeft.getPosition(), juce::Point<int> (124, 106));

    // Sixty repeated words must wrap rather than widen: width stays within 244 plus 18, and the
    // height grows past 40.
    const auto longTip = lookAndFeel.getTooltipBounds (juce::String::repeatedString ("word ", 60), { 100, 100 }, screen);
    EXPECT_LE (longTip.getWidth(), 244 + 18);
    EXPECT_GT (longTip.getHeight(), 40);
}

TEST (LookAndFeel, ColourIdsAndFonts)
{
    LnF lookAndFeel;
    EXPECT_EQ (lookAndFeel.findColour (juce::TooltipWindow::backgroundColourId), colour::panel);
    EXPECT_EQ (lookAndFeel.findColour (juce::TextEditor::highlightColourId), colour::lime.withAlpha ((juce::uint8) 0x59));
    EXPECT_EQ (lookAndFeel.findColour (juce::Label::textColourId), colour::textBody);
    EXPECT_EQ (lookAndFeel.findColour (juce::Slider::textBoxTextColourId), colour::lime);
    // A transparent scroll-bar track leaves only the thumb drawn.
    EXPECT_EQ (lookAndFeel.findColour (juce::ScrollBar::trackColourId), none);

    juce::TextButton tall ("x");
    // Button text stays 11 high even when the button is 80 high.
    EXPECT_FLOAT_EQ (lookAndFeel.getTextButtonFont (tall, 80).getHeight(), 11.0f);
    EXPECT_FLOAT_EQ (lookAndFeel.getPopupMenuFont().getHeight(), 12.0f);
}
} // namespace
