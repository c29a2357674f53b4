/*
 * Checks the theme constants and font helpers. It covers fixed palette values, and that outfit
 * returns the embedded typeface for each weight, with weights below 500 using the regular face. It
 * also covers that tracking given in pixels becomes a kerning factor relative to the font height,
 * and the interval name table. Typefaces are compared by pointer, so each weight must map to one
 * shared typeface object.
 */
#include "editor/theme/Theme.h"

#include <gtest/gtest.h>

namespace
{
namespace colour = tuvo::theme::colour;
namespace font = tuvo::theme::font;

TEST (Theme, PaletteAliasesAndDerivedColours)
{
    // Exact ARGB values, so any palette edit must update these expectations too.
    EXPECT_EQ (colour::bg.getARGB(), 0xff0c0b25u);
    EXPECT_EQ (colour::bgRaised.getARGB(), 0xff13122eu);
    EXPECT_EQ (colour::card.getARGB(), 0xff1b1a3eu);
    EXPECT_EQ (colour::panel.getARGB(), 0xff23224au);
    EXPECT_EQ (colour::border.getARGB(), 0xff34335fu);
    EXPECT_EQ (colour::textDim.getARGB(), 0xff5c5b7fu);
}

TEST (Theme, OutfitPicksTheEmbeddedFaceOfEachWeight)
{
    const struct
    {
        int weight;
        const char* style;
    } cases[] = { { 400, "Regular" }, { 450, "Regular" }, { 300, "Regular" }, { 500, "Medium" }, { 600, "SemiBold" }, { 700, "Bold" }, { 800, "ExtraBold" } };

    for (const auto& c : cases)
    {
        // Weights are cast from plain ints, so in-between values such as 300 and 450 are tested;
        // both pick the Regular face.
        const auto f = font::outfit ((font::Weight) c.weight, 12.0f, 0.0f);
        SCOPED_TRACE (c.weight);
        EXPECT_EQ (f.getTypefacePtr(), font::typeface ((font::Weight) c.weight));
        EXPECT_TRUE (f.getTypefacePtr()->getName().startsWith ("Outfit"));
        EXPECT_EQ (font::typeface ((font::Weight) c.weight)->getStyle(), c.style);
        EXPECT_FLOAT_EQ (f.getHeight(), 12.0f);
    }

    // Same pointer: 450 and regular share one typeface object.
    EXPECT_EQ (font::outfit (font::regular, 12.0f, 0.0f).getTypefacePtr(),
               font::outfit ((font::Weight) 450, 12.0f, 0.0f).getTypefacePtr());
    EXPECT_NE (font::typeface (font::bold), font::typeface (font::extraBold));
}

TEST (Theme, TrackingIsLetterSpacingInPixels)
{
    // The factor is tracking divided by height: 0.8 / 10 gives 0.08, and -1 / 24 gives about
    // -0.042.
    EXPECT_FLOAT_EQ (font::outfit (font::semiBold, 10.0f, 0.8f).getExtraKerningFactor(), 0.08f);
    EXPECT_FLOAT_EQ (font::outfit (font::extraBold, 24.0f, -1.0f).getExtraKerningFactor(), -1.0f / 24.0f);
    EXPECT_FLOAT_EQ (font::outfit (font::regular, 12.0f, 0.0f).getExtraKerningFactor(), 0.0f);

    // Spreading letters widens a word by about the tracking per letter.
    const auto plain = font::outfit (font::semiBold, 10.0f, 0.0f).getStringWidthFloat ("VOICE");
    const auto spread = font::outfit (font::semiBold, 10.0f, 0.8f).getStringWidthFloat ("VOICE");
    // Five letters at 0.8 pixels each add about 4 pixels, allowed within half a pixel.
    EXPECT_NEAR (spread - plain, 5 * 0.8f, 0.5f);
}

TEST (Theme, IntervalNames)
{
    const char* expected[] = { "unison", "minor 2nd", "major 2nd", "minor 3rd", "major 3rd", "4th", "tritone",
                               "5th", "minor 6th", "major 6th", "minor 7th", "major 7th", "octave" };
    for (int n = 0; n <= 12; ++n)
        EXPECT_EQ (tuvo::theme::intervalName (n), expected[n]);

    // Outside 0 to 12 the name is empty.
    EXPECT_TRUE (tuvo::theme::intervalName (13).isEmpty());
    EXPECT_TRUE (tuvo::theme::intervalName (-1).isEmpty());
}
} // namespace
