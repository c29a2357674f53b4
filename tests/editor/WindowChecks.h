#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <set>
#include <vector>

/*  Checks of what a player sees and reaches in a window: pictures kept for review,
    controls that no other control covers, colours that only the palette gives, and
    text drawn only in the program's faces.
*/
namespace tuvo::test
{
/** The component painted as the window shows it, on black (what nothing paints stays
    black). */
inline juce::Image paintWindow (juce::Component& component)
{
    juce::Image image (juce::Image::RGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, false);
    return image;
}

/** Saves a picture beside the test binary, in editor-screenshots/, for review. */
inline void keepPicture (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                            .getParentDirectory()
                            .getChildFile ("editor-screenshots");
    folder.createDirectory();
    juce::FileOutputStream out (folder.getChildFile (name + ".png"));
    if (out.openedOk())
    {
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
}

/** Whether the component and every parent up to `top` are visible. */
inline bool visibleUpTo (const juce::Component& c, const juce::Component& top)
{
    for (auto* p = &c; p != nullptr; p = p->getParentComponent())
    {
        if (p == &top)
            return true;
        if (! p->isVisible())
            return false;
    }
    return false;
}

/** What a player can click: buttons, knobs and sliders, boxes, text fields, scroll bars. */
inline bool isClickable (const juce::Component& c)
{
    return dynamic_cast<const juce::Button*> (&c) != nullptr || dynamic_cast<const juce::Slider*> (&c) != nullptr
        || dynamic_cast<const juce::ComboBox*> (&c) != nullptr || dynamic_cast<const juce::TextEditor*> (&c) != nullptr
        || dynamic_cast<const juce::ScrollBar*> (&c) != nullptr;
}

inline juce::String describe (const juce::Component* c)
{
    if (c == nullptr)
        return "nothing";
    if (auto* b = dynamic_cast<const juce::Button*> (c))
        return "button \"" + b->getButtonText() + "\"";
    return juce::String (typeid (*c).name()) + " " + c->getBounds().toString();
}

/** Every control a player can reach in the window is reachable over all of it that is
    in view: nothing is drawn over part of it (a control wholly under a panel is out of
    reach, and fine). Every visible part of the window lies inside it. */
inline void expectNothingCoversAControl (juce::Component& window, const juce::String& scene)
{
    // The window as a player has it: shown (clicks find only what is visible).
    window.setVisible (true);

    std::vector<juce::Component*> all;
    std::function<void (juce::Component&)> collect = [&] (juce::Component& c) {
        for (auto* child : c.getChildren())
        {
            all.push_back (child);
            collect (*child);
        }
    };
    collect (window);

    std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> reachable;

    for (auto* c : all)
    {
        if (! visibleUpTo (*c, window))
            continue;

        // In view: the part inside every parent (a viewport's rows are clipped by it).
        bool scrolled = false;
        auto inView = window.getLocalArea (c, c->getLocalBounds());
        for (auto* p = c->getParentComponent(); p != nullptr && p != &window; p = p->getParentComponent())
        {
            inView = inView.getIntersection (window.getLocalArea (p, p->getLocalBounds()));
            scrolled = scrolled || dynamic_cast<juce::Viewport*> (p) != nullptr;
        }

        if (! scrolled && ! window.getLocalBounds().contains (window.getLocalArea (c, c->getLocalBounds())))
            ADD_FAILURE() << scene << ": " << describe (c) << " reaches outside the window";

        if (! isClickable (*c) || ! c->isEnabled() || inView.isEmpty())
            continue;

        int reached = 0;
        juce::Component* coveredBy = nullptr;
        for (int y = inView.getY(); y < inView.getBottom(); ++y)
            for (int x = inView.getX(); x < inView.getRight(); ++x)
            {
                auto* hit = window.getComponentAt (x, y);
                if (hit == c || c->isParentOf (hit))
                    ++reached;
                else if (coveredBy == nullptr)
                    coveredBy = hit;
            }

        if (reached == 0)
            continue; // wholly under a panel: out of reach

        EXPECT_EQ (reached, inView.getWidth() * inView.getHeight())
            << scene << ": part of " << describe (c) << " at " << inView.toString() << " is covered by " << describe (coveredBy);
        reachable.push_back ({ c, inView });
    }

    EXPECT_GE (reachable.size(), 2u) << scene << ": hardly any control can be reached";

    for (size_t i = 0; i < reachable.size(); ++i)
        for (size_t j = i + 1; j < reachable.size(); ++j)
        {
            if (! reachable[i].first->isParentOf (reachable[j].first) && ! reachable[j].first->isParentOf (reachable[i].first))
            {
                EXPECT_FALSE (reachable[i].second.intersects (reachable[j].second))
                    << scene << ": " << describe (reachable[i].first) << " and " << describe (reachable[j].first) << " overlap";
            }
        }
}

/** How many pixels of the picture have exactly this colour. */
inline int pixelsOf (const juce::Image& image, juce::Colour colour)
{
    int count = 0;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (data.getPixelColour (x, y).withAlpha ((juce::uint8) 255) == colour.withAlpha ((juce::uint8) 255))
                ++count;
    return count;
}

/** No colour of JUCE's default scheme (its widget fill #263238 and outline #8e989b)
    and no black: nothing left unpainted, no square corner outside a rounded shape. */
inline void expectOnlyThePalette (const juce::Image& image, const juce::String& scene)
{
    EXPECT_EQ (pixelsOf (image, juce::Colour (0xff263238)), 0) << scene << ": JUCE's widget fill";
    EXPECT_EQ (pixelsOf (image, juce::Colour (0xff8e989b)), 0) << scene << ": JUCE's outline";
    EXPECT_EQ (pixelsOf (image, juce::Colours::black), 0) << scene << ": black, where nothing was painted";
}

/** The fonts of every glyph a painting drew. */
struct DrawnFonts
{
    std::set<juce::String> families;
    std::set<float> heights, scales;
};

/** A software renderer that notes the font of every glyph it draws. */
class FontRecorder final : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit FontRecorder (const juce::Image& image) : LowLevelGraphicsSoftwareRenderer (image) {}

    void drawGlyph (int glyphNumber, const juce::AffineTransform& transform) override
    {
        const auto& font = getFont();
        drawn.families.insert (font.getTypefaceName());
        drawn.heights.insert (font.getHeight());
        drawn.scales.insert (font.getHorizontalScale());
        LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, transform);
    }

    DrawnFonts drawn;
};

/** The fonts a component's painting (its children's included) draws its glyphs in. */
inline DrawnFonts fontsDrawnBy (juce::Component& component)
{
    juce::Image image (juce::Image::RGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    FontRecorder recorder (image);
    {
        juce::Graphics g (recorder);
        component.paintEntireComponent (g, false);
    }
    return recorder.drawn;
}
} // namespace tuvo::test
