#include "EditorFixture.h"
#include "WindowChecks.h"

#include "editor/theme/Theme.h"
#include "engine/Parameters.h"

#include <gtest/gtest.h>

namespace
{
namespace colour = tuvo::theme::colour;
using tuvo::test::EditorFixture;
using A = tuvo::test::EditorControls;

TEST (EditorPaint, EachMainState)
{
    EditorFixture f;
    f.tick();

    // Idle: dark background, grey card outlines, an empty status dot.
    auto idle = tuvo::test::paintWindow (f.ed());
    tuvo::test::keepPicture (idle, "idle");
    EXPECT_EQ (idle.getPixelAt (5, 5), colour::bg);
    EXPECT_EQ (idle.getPixelAt (100, 72), colour::border);      // header divider
    EXPECT_EQ (idle.getPixelAt (100, 508), colour::border);     // footer divider
    EXPECT_EQ (idle.getPixelAt (20 + 80, 148), colour::border); // card A's top edge
    EXPECT_EQ (idle.getPixelAt (36, 414), colour::panel);       // inside the empty status dot

    // Harmony active: card B lime, the status dot filled.
    f.harness.set (tuvo::params::intervals[1], 7.0f);
    f.harness.set (tuvo::params::mutes[1], 0.0f);
    f.harness.run (std::vector<float> (128, 0.0f));
    f.tick (10);
    auto active = tuvo::test::paintWindow (f.ed());
    tuvo::test::keepPicture (active, "harmony-active");
    EXPECT_EQ (active.getPixelAt (193 + 80, 148), colour::lime);
    EXPECT_EQ (active.getPixelAt (20 + 80, 148), colour::border);
    EXPECT_EQ (active.getPixelAt (36, 414), colour::lime);

    // Learning armed: the status bar outline turns lime.
    f.processor().getLearnEngine().setArmed (true);
    f.tick();
    auto armed = tuvo::test::paintWindow (f.ed());
    tuvo::test::keepPicture (armed, "learning-armed");
    EXPECT_EQ (armed.getPixelAt (300, 396), colour::lime);

    // Recording.
    f.processor().getLearnEngine().setArmed (false);
    f.processor().setRateAndBufferSizeDetails (48000.0, 128);
    A::recButton (f.ed()).onClick();
    f.tick();
    auto recording = tuvo::test::paintWindow (f.ed());
    tuvo::test::keepPicture (recording, "recording");
    EXPECT_EQ (recording.getPixelAt (480, 37), colour::danger);
    A::recButton (f.ed()).onClick();

    // A flashing card is drawn larger and lit; its knob's track and disc and its mute
    // switch's outline stay in sight on it.
    f.harness.set (tuvo::params::intervals[1], 5.0f); // voice B, unmuted
    f.tick();
    auto flashing = tuvo::test::paintWindow (f.ed());
    tuvo::test::keepPicture (flashing, "card-flash");
    EXPECT_EQ (flashing.getPixelAt (193 + 80, 150), colour::cardFlash);
    const auto contrast = [] (juce::Colour a, juce::Colour b) { return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()); };
    const auto fill = flashing.getPixelAt (193 + 80, 333);
    EXPECT_EQ (fill, colour::cardFlash);
    EXPECT_EQ (flashing.getPixelAt (193 + 80, 336), colour::border) << "the mute switch's top edge";
    EXPECT_EQ (flashing.getPixelAt (226, 230), colour::border) << "the knob's track, left of its centre";
    EXPECT_EQ (flashing.getPixelAt (230, 230), colour::cardFlash);
    EXPECT_GE (contrast (colour::border, fill), 40);
    EXPECT_GE (contrast (colour::panel, fill), 30) << "the knob's disc";
}

TEST (EditorPaint, EachPanel)
{
    const auto panelBackground = [] (const juce::Image& image) { return image.getPixelAt (20 + 300, 148 + 232); };

    // The mappings panel with an ordinary chord and one that overrides CC 12.
    {
        EditorFixture f;
        f.processor().getLearnEngine().deserialize ("TUVOMAP v1\nnote 1 60 4 7 -12 0 0 0 0 1\ncc 1 12 3 7 0 0 0 0 1 1\n");
        A::mapsButton (f.ed()).onClick();
        auto maps = tuvo::test::paintWindow (f.ed());
        tuvo::test::keepPicture (maps, "panel-mappings");
        EXPECT_EQ (panelBackground (maps), colour::bgRaised);
        EXPECT_EQ (maps.getPixelAt (20 + 14 + 1, 148 + 54 + 36 + 16), colour::amber); // the second row's bar

        f.processor().getLearnEngine().clearAll();
        f.tick();
        tuvo::test::keepPicture (tuvo::test::paintWindow (f.ed()), "panel-mappings-empty");
    }

    // The audio/MIDI panel on the standalone app's device.
    {
        EditorFixture f;
        A::setupButton (f.ed()).onClick();
        auto audio = tuvo::test::paintWindow (f.ed());
        tuvo::test::keepPicture (audio, "panel-audio-midi");
        EXPECT_EQ (panelBackground (audio), colour::bgRaised);
        EXPECT_EQ (audio.getPixelAt (20 + 680 - 120, 148 + 200), colour::panel); // the MIDI box
    }

    // The setup guide in a host, MIDI arriving and a voice live.
    {
        auto options = tuvo::test::optionsFor (false);
        options.daw = tuvo::ui::Daw::ardour;
        EditorFixture f (options);
        f.harness.set (tuvo::params::intervals[0], 4.0f);
        f.harness.set (tuvo::params::mutes[0], 0.0f);
        f.harness.sendMidi ({ juce::MidiMessage::controllerEvent (1, 20, 5) });
        f.harness.run (std::vector<float> (128, 0.2f));
        f.tick();
        A::setupButton (f.ed()).onClick();
        f.tick();
        auto guide = tuvo::test::paintWindow (f.ed());
        tuvo::test::keepPicture (guide, "panel-onboarding");
        EXPECT_EQ (panelBackground (guide), colour::bgRaised);
        EXPECT_EQ (guide.getPixelAt (20 + 680 - 206, 148 + 86 + 9), colour::lime); // the MIDI row's dot
    }
}

/** The window around an editor: its paint runs for every area of the editor that is
    repainted (the editor is not opaque), so it sees what each tick asked for. */
struct PaintWatcher final : juce::Component
{
    void paint (juce::Graphics& g) override { painted.add (g.getClipBounds()); }

    /** Lets the window paint whatever is pending (until nothing has been painted for
        200 ms, or 3 s at most, since a slow build paints late), then returns and forgets
        it. */
    juce::RectangleList<int> settle()
    {
        const auto start = juce::Time::getMillisecondCounter();
        auto quietSince = start;
        int seen = 0;

        while (juce::Time::getMillisecondCounter() - quietSince < 200 && juce::Time::getMillisecondCounter() - start < 3000)
        {
            tuvo::test::pumpMessages();
            juce::Thread::sleep (10);
            if (painted.getNumRectangles() != seen)
            {
                seen = painted.getNumRectangles();
                quietSince = juce::Time::getMillisecondCounter();
            }
        }

        auto result = painted;
        painted.clear();
        return result;
    }

    juce::RectangleList<int> painted;
};

TEST (EditorPaint, AnIdleWindowRepaintsNothingAndATickOnlyWhatChanged)
{
    EditorFixture f;
    PaintWatcher window;
    window.setSize (720, 546);
    window.addAndMakeVisible (f.ed());
    window.addToDesktop (0);
    window.setVisible (true);
    f.tick (70); // past the first second's changes (silence detection)
    window.settle();

    f.tick (60);
    EXPECT_TRUE (window.settle().isEmpty());

    // One MIDI message: the MIDI chip only. The first comes with the engine's first block,
    // which also bypasses the silent voices: the status line says so.
    const juce::Rectangle<int> midiChip (20, 84, 182, 50), statusLine (50, 396, 384, 36);
    f.harness.sendMidi ({ juce::MidiMessage::controllerEvent (1, 20, 1) });
    f.tick();
    const auto first = window.settle();
    EXPECT_TRUE (first.intersects (midiChip));
    EXPECT_TRUE (first.intersects (statusLine));
    EXPECT_TRUE (midiChip.getUnion (statusLine).contains (first.getBounds())) << first.getBounds().toString();
    f.harness.sendMidi ({ juce::MidiMessage::controllerEvent (1, 20, 2) });
    f.tick();
    const auto chipOnly = window.settle();
    EXPECT_FALSE (chipOnly.isEmpty());
    EXPECT_TRUE (midiChip.contains (chipOnly.getBounds())) << chipOnly.getBounds().toString();

    window.removeFromDesktop();
    window.removeChildComponent (&f.ed());
}

TEST (EditorPaint, PluginPathChipsAreWider)
{
    EditorFixture f (tuvo::test::optionsFor (false));
    f.tick();
    auto image = tuvo::test::paintWindow (f.ed());
    tuvo::test::keepPicture (image, "plugin-idle");

    // Three chips of (720 - 142) / 3 = 192: the third ends at 40 + 3 * 192 = 616.
    EXPECT_EQ (image.getPixelAt (600, 84), colour::border);
    EXPECT_EQ (image.getPixelAt (620, 109), colour::bg);
}
} // namespace
