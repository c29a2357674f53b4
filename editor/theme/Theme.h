#pragma once

#include <juce_graphics/juce_graphics.h>

/*  Chordwell's visual language: the palette, the embedded Outfit faces and the
    interval names the voice cards show. Painting code uses the aliases (bg, card,
    panel, ...), never the navy names, which only define them.
*/
namespace tuvo::theme
{
namespace colour
{
inline const juce::Colour navy900 { 0xff0c0b25 };
inline const juce::Colour navy800 { 0xff13122e };
inline const juce::Colour navy700 { 0xff1b1a3e };
inline const juce::Colour navy600 { 0xff23224a };
inline const juce::Colour navy500 { 0xff34335f };

inline const juce::Colour lime { 0xffe3fc02 };
inline const juce::Colour amber { 0xffe8a33d };
inline const juce::Colour danger { 0xffe05252 };
inline const juce::Colour text { 0xffffffff };
inline const juce::Colour textBody { 0xffc9cbd9 };
inline const juce::Colour textMuted { 0xff8b8fa8 };
inline const juce::Colour textDim = navy500.brighter (0.25f);
inline const juce::Colour dangerFill { 0xff3a1f1f };

inline const juce::Colour bg = navy900;
inline const juce::Colour panel = navy600;
inline const juce::Colour border = navy500;
inline const juce::Colour card = navy700;
inline const juce::Colour bgRaised = navy800;
/** A card flashing after its interval changed: lit towards lime, far enough from
    `border` and `panel` that the knob's track and disc and the mute switch's outline
    stay in sight on it. */
inline const juce::Colour cardFlash = navy700.interpolatedWith (lime, 0.1f);
} // namespace colour

namespace font
{
/** The five weights of the embedded faces, on the usual typographic scale. */
enum Weight
{
    regular = 400,
    medium = 500,
    semiBold = 600,
    bold = 700,
    extraBold = 800
};

/** The embedded face of a weight: 500, 600, 700 and 800 have their own, any other
    value gets the regular face. The first call parses all five; they live until JUCE
    shuts down. Message thread (painting). */
juce::Typeface::Ptr typeface (Weight weight);

/** An Outfit font of the weight at `height` pixels; a non-zero `tracking` spreads
    (positive) or tightens (negative) the letters by that many pixels. Cheap: call it
    freely while painting. Message thread. */
juce::Font outfit (Weight weight, float height, float tracking);
} // namespace font

/** The name of 0 to 12 semitones: "unison", "minor 2nd", ..., "octave"; empty outside
    that range. */
juce::String intervalName (int semitones);
} // namespace tuvo::theme
