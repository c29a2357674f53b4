#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  How JUCE draws Chordwell's buttons, switches, sliders, knobs, scroll bars, text
    fields and tooltips, in the palette and faces of Theme.h. The editor owns the one
    instance and installs it on itself, so every child and panel inherits it.

    A button picks its style with setStyle() (kept in its property "tuvoStyle"): standard
    (card fill, border outline), accent (lime), quiet (no fill) or warning (danger).
    A rotary knob is drawn from its zero (0 semitones, 0 dB) to its value; with the
    property "tuvoDisplayPos" (0..1) it is drawn at that position instead of its value. A toggle switch that is on reads "MUTED" (the voice mute
    switches), or its property "tuvoOnText" when it has one.
*/
namespace tuvo
{
/** How a button is drawn (see TuvoLookAndFeel). */
enum class ButtonStyle : int
{
    standard = 0,
    accent = 1,
    quiet = 2,
    warning = 3
};

class TuvoLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    TuvoLookAndFeel();

    /** Gives a button its style. */
    static void setStyle (juce::Button& button, ButtonStyle style);
    /** The button's style, standard when it has none. */
    static ButtonStyle styleOf (const juce::Button& button);

    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                        bool isMouseOver, bool isMouseDown) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    juce::Font getPopupMenuFont() override;
    void drawPopupMenuBackgroundWithOptions (juce::Graphics&, int width, int height, const juce::PopupMenu::Options&) override;
    juce::Font getLabelFont (juce::Label&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider&) override;
    juce::Font getSliderPopupFont (juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    /** How a tooltip's text is laid out, the same for measuring and drawing: Outfit
        regular 11.5, wrapped by word at 244 pixels. */
    static juce::TextLayout tooltipLayout (const juce::String& text);

    /** Where a rotary knob's zero sits on its travel (0..1): the position of the value 0
        when its range holds it (the middle for -24..24, two thirds for -24..+12 dB),
        else the middle. The arc runs from there to the value. */
    static float zeroPositionOf (juce::Slider&);

    /** The colours a button of a style is drawn in, before its own colour ids, its
        toggle state and the mouse change them. */
    struct StyleColours
    {
        juce::Colour fill, outline, text;
    };
    /** The colours of a style; `backgroundColour` is what JUCE passes for unknown styles,
        `mouseOver` picks the quiet style's text colour. */
    static StyleColours coloursOf (ButtonStyle style, juce::Colour backgroundColour, bool mouseOver);

    /** The fill and outline drawButtonBackground() uses, and the text colour of
        drawButtonText(). */
    static juce::Colour backgroundFillFor (const juce::Button&, juce::Colour backgroundColour, bool highlighted, bool down);
    static juce::Colour outlineFor (const juce::Button&, juce::Colour backgroundColour);
    static juce::Colour textColourFor (const juce::Button&);

    /** What a toggle switch reads: its own text in upper case when off; "MUTED", or its
        "tuvoOnText", when on. */
    static juce::String toggleTextFor (const juce::Button&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TuvoLookAndFeel)
};
} // namespace tuvo
