#include "Theme.h"

#include "BinaryData.h"

namespace tuvo::theme
{
namespace font
{
namespace
{
/*  The parsed faces, kept while JUCE runs and released when it shuts down (the app's
    end, or a host's last Chordwell window and instance gone), before the glyph caches
    they fill are checked for leaks; parsed again if JUCE starts again.
*/
struct EmbeddedFaces final : private juce::DeletedAtShutdown
{
    ~EmbeddedFaces() override { clearSingletonInstance(); }

    JUCE_DECLARE_SINGLETON (EmbeddedFaces, false)

    static juce::Typeface::Ptr load (const char* data, int size)
    {
        return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
    }

    juce::Typeface::Ptr regular = load (BinaryData::OutfitRegular_ttf, BinaryData::OutfitRegular_ttfSize);
    juce::Typeface::Ptr medium = load (BinaryData::OutfitMedium_ttf, BinaryData::OutfitMedium_ttfSize);
    juce::Typeface::Ptr semiBold = load (BinaryData::OutfitSemiBold_ttf, BinaryData::OutfitSemiBold_ttfSize);
    juce::Typeface::Ptr bold = load (BinaryData::OutfitBold_ttf, BinaryData::OutfitBold_ttfSize);
    juce::Typeface::Ptr extraBold = load (BinaryData::OutfitExtraBold_ttf, BinaryData::OutfitExtraBold_ttfSize);
};

const EmbeddedFaces& faces()
{
    return *EmbeddedFaces::getInstance();
}
} // namespace

JUCE_IMPLEMENT_SINGLETON (EmbeddedFaces)

juce::Typeface::Ptr typeface (Weight weight)
{
    const auto& all = faces();

    switch (weight)
    {
        case medium: return all.medium;
        case semiBold: return all.semiBold;
        case bold: return all.bold;
        case extraBold: return all.extraBold;
        case regular:
        default: return all.regular;
    }
}

juce::Font outfit (Weight weight, float height, float tracking)
{
    juce::Font font (typeface (weight));
    font.setHeight (height);

    if (tracking != 0.0f)
        font.setExtraKerningFactor (tracking / height);

    return font;
}
} // namespace font

juce::String intervalName (int semitones)
{
    static const char* const names[] = { "unison", "minor 2nd", "major 2nd", "minor 3rd", "major 3rd",
                                         "4th", "tritone", "5th", "minor 6th", "major 6th",
                                         "minor 7th", "major 7th", "octave" };

    if (semitones < 0 || semitones > 12)
        return {};

    return names[semitones];
}
} // namespace tuvo::theme
