/*
 * A LookAndFeel_V4 subclass paints buttons, toggle switches, sliders, knobs, scroll bars, text
 * fields, popup menus and tooltips in the theme's palette and embedded faces. A button's style
 * sits in its "tuvoStyle" property. Static helpers turn style, explicit colour ids, toggle state,
 * hover and enabled state into colours and text, and the draw overrides apply them.
 * getTooltipBounds and drawTooltip both build the text through tooltipLayout(), so the measured
 * box and the drawn lines agree.
 */
#include "TuvoLookAndFeel.h"

#include "Theme.h"

namespace tuvo
{
namespace
{
namespace colour = theme::colour;
using theme::font::outfit;

// Shared by button, switch, text field and tooltip outlines, so their corners match.
constexpr float cornerRadius = 6.0f;

juce::Rectangle<float> insetBounds (const juce::Component& c)
{
    // The rectangle is inset by half a pixel, so 1-pixel strokes fall on pixel centres. Sizes are
    // clamped at 0 for components with no size.
    return { 0.5f, 0.5f, (float) juce::jmax (0, c.getWidth() - 1), (float) juce::jmax (0, c.getHeight() - 1) };
}

juce::Point<float> pointAt (juce::Point<float> centre, float angle, float radius)
{
    // The angle is measured clockwise from twelve o'clock, as JUCE's rotary angles are. For
    // example, angle 0 at radius 10 lands 10 pixels straight above the centre.
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

// Strokes in whatever colour is already set on g.
void strokeArc (juce::Graphics& g, juce::Point<float> centre, float radius, float from, float to)
{
    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
    g.strokePath (arc, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// The wrap width and padding are shared by tooltip measuring and drawing.
constexpr float tooltipTextWidth = 244.0f;
constexpr int tooltipPaddingX = 9, tooltipPaddingY = 5;
} // namespace

// These defaults reach every component the look-and-feel is installed on, unless a component sets
// its own colour.
TuvoLookAndFeel::TuvoLookAndFeel()
{
    setColour (juce::TooltipWindow::backgroundColourId, colour::panel);
    setColour (juce::TooltipWindow::textColourId, colour::text);
    setColour (juce::TooltipWindow::outlineColourId, colour::border);
    setColour (juce::ScrollBar::thumbColourId, colour::border);
    setColour (juce::ScrollBar::trackColourId, juce::Colours::transparentBlack);
    setColour (juce::TextEditor::backgroundColourId, colour::bg);
    setColour (juce::TextEditor::textColourId, colour::text);
    setColour (juce::TextEditor::outlineColourId, colour::border);
    setColour (juce::TextEditor::focusedOutlineColourId, colour::lime);
    setColour (juce::TextEditor::highlightColourId, colour::lime.withAlpha ((juce::uint8) 0x59));
    setColour (juce::CaretComponent::caretColourId, colour::lime);
    setColour (juce::PopupMenu::backgroundColourId, colour::panel);
    setColour (juce::PopupMenu::textColourId, colour::text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, colour::lime);
    setColour (juce::PopupMenu::highlightedTextColourId, colour::bg);
    setColour (juce::Label::textColourId, colour::textBody);
    setColour (juce::Slider::textBoxTextColourId, colour::lime);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);

    // The value pop-up of the gain knobs, in the tooltips' colours.
    setColour (juce::BubbleComponent::backgroundColourId, colour::panel);
    setColour (juce::BubbleComponent::outlineColourId, colour::border);
}

void TuvoLookAndFeel::setStyle (juce::Button& button, ButtonStyle style)
{
    // Stored as a plain int, so styleOf() must cast it back.
    button.getProperties().set ("tuvoStyle", (int) style);
}

ButtonStyle TuvoLookAndFeel::styleOf (const juce::Button& button)
{
    // A button never given a style reads as standard.
    return (ButtonStyle) (int) button.getProperties().getWithDefault ("tuvoStyle", (int) ButtonStyle::standard);
}

TuvoLookAndFeel::StyleColours TuvoLookAndFeel::coloursOf (ButtonStyle style, juce::Colour backgroundColour, bool mouseOver)
{
    const auto none = juce::Colours::transparentBlack;

    switch (style)
    {
        case ButtonStyle::standard: return { colour::card, colour::border, colour::text };
        case ButtonStyle::accent: return { colour::lime, none, colour::bg };
        // Only the quiet style reacts to hover here, lightening its text.
        case ButtonStyle::quiet: return { none, none, mouseOver ? colour::text : colour::textMuted };
        case ButtonStyle::warning: return { colour::dangerFill, colour::danger.withAlpha ((juce::uint8) 0x80), colour::amber };
    }

    // Reached only for an int outside the four enum values, which styleOf() can return from a
    // stored property.
    return { backgroundColour, none, none }; // a style this build does not know
}

juce::Colour TuvoLookAndFeel::backgroundFillFor (const juce::Button& button, juce::Colour backgroundColour,
                                                 bool highlighted, bool down)
{
    // Each step overrides the one before: the style's fill, then an explicit buttonColourId, then
    // lime for a toggled-on button, then the hover or press shade, then the disabled alpha.
    auto fill = coloursOf (styleOf (button), backgroundColour, false).fill;

    if (button.isColourSpecified (juce::TextButton::buttonColourId))
        fill = button.findColour (juce::TextButton::buttonColourId);

    if (button.getToggleState())
        fill = colour::lime;

    // A transparent fill cannot visibly brighten or darken, so it gets a faint white wash instead
    // (0x0f on hover, 0x1a when pressed).
    if (highlighted)
        fill = fill.getAlpha() == 0 ? juce::Colours::white.withAlpha ((juce::uint8) 0x0f) : fill.brighter (0.1f);

    if (down)
        fill = fill.getAlpha() == 0 ? juce::Colours::white.withAlpha ((juce::uint8) 0x1a) : fill.darker (0.1f);

    // This sets the alpha outright rather than scaling it, so even a transparent fill becomes
    // 0x66.
    if (! button.isEnabled())
        fill = fill.withAlpha ((juce::uint8) 0x66);

    return fill;
}

juce::Colour TuvoLookAndFeel::outlineFor (const juce::Button& button, juce::Colour backgroundColour)
{
    // A toggled-on button is filled lime and drawn without an outline.
    if (button.getToggleState())
        return juce::Colours::transparentBlack;

    return coloursOf (styleOf (button), backgroundColour, false).outline;
}

juce::Colour TuvoLookAndFeel::textColourFor (const juce::Button& button)
{
    // The background colour passed here is empty, so the unknown-style fallback gives transparent
    // text.
    auto text = coloursOf (styleOf (button), {}, button.isOver()).text;

    if (button.isColourSpecified (juce::TextButton::textColourOffId))
        text = button.findColour (juce::TextButton::textColourOffId);

    // The bg colour keeps the text readable on the lime fill of a toggled-on button.
    if (button.getToggleState())
        text = colour::bg;

    if (! button.isEnabled())
        text = text.withAlpha ((juce::uint8) 0x80);

    return text;
}

juce::String TuvoLookAndFeel::toggleTextFor (const juce::Button& button)
{
    // Off shows the button's own text in upper case. On shows "tuvoOnText" when present, else
    // "MUTED".
    if (! button.getToggleState())
        return button.getButtonText().toUpperCase();

    const auto& properties = button.getProperties();
    return properties.contains ("tuvoOnText") ? properties["tuvoOnText"].toString() : juce::String ("MUTED");
}

//==============================================================================
void TuvoLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                     bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool, bool)
{
    // The thumb is inset 2 pixels across the bar's width. The track itself is not drawn.
    const auto thumb = isScrollbarVertical
        ? juce::Rectangle<int> (x + 2, thumbStartPosition, width - 4, thumbSize)
        : juce::Rectangle<int> (thumbStartPosition, y + 2, thumbSize, height - 4);

    g.setColour (colour::border);
    g.fillRoundedRectangle (thumb.toFloat(), 3.0f);
}

void TuvoLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                            bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto bounds = insetBounds (button);

    g.setColour (backgroundFillFor (button, backgroundColour, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown));
    g.fillRoundedRectangle (bounds, cornerRadius);

    const auto outline = outlineFor (button, backgroundColour);
    // Transparent outlines are skipped; this covers the accent and quiet styles and toggled-on
    // buttons.
    if (outline.getAlpha() != 0)
    {
        g.setColour (outline);
        g.drawRoundedRectangle (bounds, cornerRadius, 1.0f);
    }
}

juce::Font TuvoLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    // The size is fixed whatever the button's height.
    return outfit (theme::font::semiBold, 11.0f, 0.8f);
}

void TuvoLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto textFont = getTextButtonFont (button, button.getHeight());
    // Leaves 6 pixels of padding on each side, clamped so a narrow button gives width 0, not a
    // negative width.
    const juce::Rectangle<int> area (6, 0, juce::jmax (0, button.getWidth() - 12), juce::jmax (0, button.getHeight()));
    auto text = button.getButtonText().toUpperCase();

    g.setColour (textColourFor (button));
    g.setFont (textFont);

    // Outfit has no geometric shapes, so the Rec button's leading "●" or "■" is drawn as
    // a shape in front of the rest of the text, the pair centred together.
    const auto symbol = text[0];
    // The symbol is treated specially only when it is followed by a space; the two code points are
    // the circle and the square.
    if ((symbol == 0x25cf || symbol == 0x25a0) && text[1] == ' ')
    {
        const auto rest = text.substring (2);
        // Both sizes scale with the font and are rounded to whole pixels. For example, height 11
        // gives a mark of round(6.82) = 7 and a gap of round(4.95) = 5.
        const float size = std::round (textFont.getHeight() * 0.62f);
        const float gap = std::round (textFont.getHeight() * 0.45f);
        const float total = size + gap + textFont.getStringWidthFloat (rest);

        // If the mark, gap and text do not fit, the code falls through and draws the text without
        // the symbol.
        if (total <= (float) area.getWidth())
        {
            const float left = (float) area.getX() + ((float) area.getWidth() - total) / 2.0f;
            const juce::Rectangle<float> mark (left, ((float) area.getHeight() - size) / 2.0f, size, size);

            if (symbol == 0x25cf)
                g.fillEllipse (mark);
            else
                g.fillRect (mark.reduced (0.5f));

            g.drawText (rest, juce::Rectangle<float> (mark.getRight() + gap, 0.0f, (float) area.getRight() - mark.getRight() - gap, (float) area.getHeight()),
                        juce::Justification::centredLeft, false);
            return;
        }

        text = rest;
    }

    // Draws on one line, centred; JUCE squeezes or shortens the text if it is too wide.
    g.drawFittedText (text, area, juce::Justification::centred, 1);
}

void TuvoLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                        bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const bool on = button.getToggleState();
    juce::Colour fill;

    // A switch that is on fills amber, darker when pressed and brighter when hovered. A switch
    // that is off gets only the faint white washes.
    if (shouldDrawButtonAsDown)
        fill = on ? colour::amber.darker (0.1f) : juce::Colours::white.withAlpha ((juce::uint8) 0x1a);
    else if (shouldDrawButtonAsHighlighted)
        fill = on ? colour::amber.brighter (0.1f) : juce::Colours::white.withAlpha ((juce::uint8) 0x0f);
    else
        fill = on ? colour::amber : juce::Colours::transparentBlack;

    const auto bounds = insetBounds (button);
    g.setColour (fill);
    g.fillRoundedRectangle (bounds, cornerRadius);
    g.setColour (on ? colour::amber : colour::border);
    g.drawRoundedRectangle (bounds, cornerRadius, 1.0f);

    g.setColour (on ? colour::bg : colour::textMuted);
    g.setFont (outfit (theme::font::semiBold, 10.0f, 0.8f));
    g.drawFittedText (toggleTextFor (button), button.getLocalBounds(), juce::Justification::centred, 1);
}

void TuvoLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Reads the editor's own colour, so the colours that createSliderTextBox sets on a slider's
    // text box take effect.
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, cornerRadius);
}

void TuvoLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Passing true counts focus held by a child component as focus on the field.
    const bool focused = editor.hasKeyboardFocus (true);
    g.setColour (editor.findColour (focused ? juce::TextEditor::focusedOutlineColourId
                                            : juce::TextEditor::outlineColourId));
    g.drawRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, cornerRadius, 1.0f);
}

juce::Font TuvoLookAndFeel::getPopupMenuFont()
{
    return outfit (theme::font::regular, 12.0f, 0.0f);
}

void TuvoLookAndFeel::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height,
                                                          const juce::PopupMenu::Options&)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    g.setColour (colour::border);
    g.drawRect (0, 0, width, height);
}

juce::Font TuvoLookAndFeel::getLabelFont (juce::Label& label)
{
    // Returns the label's own font, so the font chosen in styleLabel is what gets drawn.
    return label.getFont();
}

juce::Font TuvoLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    // The size of the menu it opens, so the chosen item reads the same in both.
    return outfit (theme::font::regular, 12.0f, 0.0f);
}

void TuvoLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                        float sliderPos, float, float,
                                        juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Only horizontal sliders get the custom drawing; other styles go to the base class.
    if (style != juce::Slider::LinearHorizontal)
    {
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, 0.0f, 0.0f, style, slider);
        return;
    }

    const float cy = (float) y + (float) height / 2.0f;
    // A 6-pixel track is centred vertically in the slider's area.
    const juce::Rectangle<float> track ((float) x, cy - 3.0f, (float) width, 6.0f);

    g.setColour (colour::panel);
    g.fillRoundedRectangle (track, 3.0f);
    g.setColour (colour::border);
    g.drawRoundedRectangle (track, 3.0f, 1.0f);

    g.setColour (colour::lime);
    // The lime part runs from the track's left edge to the thumb. jmin and jmax keep the width
    // from going negative if the position lies left of x.
    g.fillRoundedRectangle (juce::jmin (sliderPos, (float) x), cy - 3.0f, juce::jmax (0.0f, sliderPos - (float) x), 6.0f, 3.0f);

    g.setColour (colour::text);
    // The thumb is a 16-pixel white disc with a 6-pixel hole in the background colour.
    g.fillEllipse (juce::Rectangle<float> (16.0f, 16.0f).withCentre ({ sliderPos, cy }));
    g.setColour (colour::bg);
    g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre ({ sliderPos, cy }));
}

void TuvoLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                        float sliderPos, float startAngle, float endAngle, juce::Slider& slider)
{
    const auto& properties = slider.getProperties();
    // The knob is drawn at the display position, but the active check below still uses the real
    // value.
    if (properties.contains ("tuvoDisplayPos"))
        sliderPos = (float) properties["tuvoDisplayPos"];

    // Lit only when the value's magnitude exceeds 0.5 and the slider is enabled. For example, 1
    // semitone lights it, while 0 or a gain of 0.3 does not.
    const bool active = std::abs (slider.getValue()) > 0.5 && slider.isEnabled();
    const float zero = zeroPositionOf (slider);

    const auto area = juce::Rectangle<int> (x, y, width, height).reduced (2).toFloat();
    const auto centre = area.getCentre();
    // r is half the smaller side after the 2-pixel inset; the arc sits 3 pixels inside it and the
    // disc 11 pixels inside it. For example, a 60 by 60 knob gives r = 28, an arc radius of 25 and
    // a disc radius of 17.
    const float r = (float) juce::jmin (juce::jmax (0, width - 4), juce::jmax (0, height - 4)) / 2.0f;
    const float ra = r - 3.0f;
    const float ri = r - 11.0f;

    const auto disc = juce::Rectangle<float> (ri * 2.0f, ri * 2.0f).withCentre (centre);
    g.setColour (colour::panel);
    g.fillEllipse (disc);
    g.setColour (colour::border);
    g.drawEllipse (disc.reduced (0.5f), 1.0f);

    // The full background arc is stroked in the border colour still set on g from the disc
    // outline.
    strokeArc (g, centre, ra, startAngle, endAngle);

    // The tick marks the knob's zero: unison for an interval, unity for a gain.
    const float zeroAngle = startAngle + zero * (endAngle - startAngle);
    g.setColour (colour::textMuted);
    g.drawLine ({ pointAt (centre, zeroAngle, ra - 6.0f), pointAt (centre, zeroAngle, ra + 5.0f) }, 1.5f);

    const float value = startAngle + sliderPos * (endAngle - startAngle);
    // Skipped when the value sits on the zero, where the arc would be empty.
    if (std::abs (value - zeroAngle) > 0.001f)
    {
        g.setColour (active ? colour::lime : colour::textMuted);
        // The angles are ordered, so the arc is drawn the same way whether the value lies above or
        // below zero.
        strokeArc (g, centre, ra, juce::jmin (value, zeroAngle), juce::jmax (value, zeroAngle));
    }

    // The pointer: a dot inside the disc's edge, or on a knob too small for that (the
    // gain knobs), a line from the centre to the edge.
    g.setColour (active ? colour::lime : colour::text);
    // A dot is drawn when the disc's radius is at least 13. For example, radius 17 puts the dot at
    // 10 from the centre, while a 40-pixel knob (disc radius 7) gets a line from 1.4 to 6.
    if (ri - 7.0f >= 6.0f)
        g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre (pointAt (centre, value, ri - 7.0f)));
    else
        g.drawLine ({ pointAt (centre, value, ri * 0.2f), pointAt (centre, value, ri - 1.0f) }, 2.0f);
}

float TuvoLookAndFeel::zeroPositionOf (juce::Slider& slider)
{
    const auto range = slider.getRange();

    // If the range does not contain 0, or has no length, the zero tick and arc start from the
    // middle.
    if (! range.contains (0.0) || range.getLength() <= 0.0)
        return 0.5f;

    // Uses the slider's own mapping, so any skew on the slider moves the zero position too.
    return (float) slider.valueToProportionOfLength (0.0);
}

juce::Font TuvoLookAndFeel::getSliderPopupFont (juce::Slider&)
{
    return outfit (theme::font::semiBold, 12.0f, 0.8f);
}

juce::Label* TuvoLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // The base class creates the label, and the slider that requested it owns it.
    auto* box = LookAndFeel_V4::createSliderTextBox (slider);

    // The value in the face of the labels beside it; typed over in a field like every
    // other of the window's.
    box->setFont (outfit (theme::font::semiBold, 12.0f, 0.0f));
    box->setColour (juce::TextEditor::backgroundColourId, colour::bg);
    box->setColour (juce::TextEditor::textColourId, colour::text);
    box->setColour (juce::TextEditor::outlineColourId, colour::border);
    box->setColour (juce::TextEditor::focusedOutlineColourId, colour::lime);
    box->setColour (juce::TextEditor::highlightColourId, colour::lime.withAlpha ((juce::uint8) 0x59));
    box->setColour (juce::Label::outlineWhenEditingColourId, colour::lime);
    return box;
}

// The layout is rebuilt on every call, from the same text, font and width for measuring and
// drawing.
juce::TextLayout TuvoLookAndFeel::tooltipLayout (const juce::String& text)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::centredLeft);
    s.setWordWrap (juce::AttributedString::byWord);
    s.append (text, outfit (theme::font::regular, 11.5f, 0.0f), colour::text);

    juce::TextLayout layout;
    layout.createLayout (s, tooltipTextWidth);
    return layout;
}

juce::Rectangle<int> TuvoLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                        juce::Rectangle<int> parentArea)
{
    const auto layout = tooltipLayout (tipText);

    // The layout's size is rounded up, then the padding is added on both sides.
    const int w = (int) std::ceil (layout.getWidth()) + 2 * tooltipPaddingX;
    const int h = (int) std::ceil (layout.getHeight()) + 2 * tooltipPaddingY;
    // The box opens away from the pointer's half of the parent area: to its left (12-pixel gap) or
    // right (24 pixels), and above or below (6 pixels). It is then kept inside the area. For
    // example, a 200-pixel-wide box for a pointer at x = 800 in a 1000-pixel-wide area starts at
    // 588.
    const int x = screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24;
    const int y = screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6;

    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void TuvoLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    // The outline is inset half a pixel, as insetBounds() does for buttons.
    const juce::Rectangle<float> bounds (0.5f, 0.5f, (float) juce::jmax (0, width - 1), (float) juce::jmax (0, height - 1));

    g.setColour (colour::panel);
    g.fillRoundedRectangle (bounds, cornerRadius);
    g.setColour (colour::border);
    g.drawRoundedRectangle (bounds, cornerRadius, 1.0f);

    // Drawn with the layout that measured it: the lines break where the box was sized
    // for them, at the one size.
    const auto layout = tooltipLayout (text);
    // Drawn at the same padding that getTooltipBounds added around the layout.
    layout.draw (g, { (float) tooltipPaddingX, (float) tooltipPaddingY, layout.getWidth(), layout.getHeight() });
}
} // namespace tuvo
