/*
 * Runs each named editor scene in turn on a fresh EditorFixture and checks the painted window with
 * the shared window checks: no reachable control covered, only palette colours, only the Outfit
 * face. Each scene gets options from optionsOf, then the same order of steps: tick, its setUp, a
 * message pump, a second tick, the picture, the checks and, last, its tearDown. A second test
 * visits five scenes and shows each distinct tooltip text once, checking the box's size, its
 * rounded corners, its font and that clicks pass through it. Both tests save their pictures under
 * "state-" and "tooltip-" names for review.
 */
#include "EditorFixture.h"
#include "WindowChecks.h"

#include "engine/Parameters.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

namespace
{
using tuvo::test::EditorFixture;
using tuvo::test::EditorOptions;
using A = tuvo::test::EditorControls;

/** A mapping list of n notes from 60 up, voice A a third up. */
std::string notes (int count)
{
    // Every line is the same except its note number, so notes(3) holds lines for notes 60, 61 and
    // 62 after the header.
    std::string text = "TUVOMAP v1\n";
    for (int i = 0; i < count; ++i)
        text += "note 1 " + std::to_string (60 + i) + " 4 7 0 0 0 0 1 1\n";
    return text;
}

void learnChords (EditorFixture& f, int count)
{
    // The text goes through the learn engine's own deserialize, so the mappings panel later shows
    // exactly these entries.
    f.processor().getLearnEngine().deserialize (notes (count));
}

void openMaps (EditorFixture& f)
{
    // The button's onClick is called directly rather than through a mouse event, so the scene
    // needs no window on screen and no event loop.
    A::mapsButton (f.ed()).onClick();
}

/** The audio/MIDI panel, with the given MIDI inputs plugged in. */
void openAudioPanel (EditorFixture& f, int midiInputs)
{
    A::setupButton (f.ed()).onClick();
    // The panel is looked up only after the Setup click, which is what brings it into the editor.
    auto* panel = A::audioMidi (f.ed());
    // The panel's device listing is swapped for one that makes up midiInputs devices: with 2 they
    // are "Controller 1"/"controller-0" and "Controller 2"/"controller-1".
    panel->listMidiInputs = [midiInputs] {
        juce::Array<juce::MidiDeviceInfo> inputs;
        for (int i = 0; i < midiInputs; ++i)
            inputs.add ({ "Controller " + juce::String (i + 1), "controller-" + juce::String (i) });
        return inputs;
    };
    // midiTick runs after the listing is swapped, so the panel's first look at the inputs already
    // sees the made-up devices.
    A::midiTick (*panel);
}

void playAChord (EditorFixture& f)
{
    f.harness.set (tuvo::params::intervals[0], 4.0f);
    f.harness.set (tuvo::params::mutes[0], 0.0f);
    f.harness.set (tuvo::params::intervals[1], 7.0f);
    f.harness.set (tuvo::params::mutes[1], 0.0f);
    // By the control-change table in the engine tests, CC 12 steers voice B and value 71 gives +7,
    // which matches the interval set just above; the message also gives the status a last MIDI
    // channel and controller.
    f.harness.sendMidi ({ juce::MidiMessage::controllerEvent (1, 12, 71) });
    // 1024 samples of a 220 Hz sine at 0.4 give the meters and voices something to show.
    f.harness.run (tuvo::test::sine (220.0, 48000.0, 1024, 0.4f));
}

/** Scale mode in A minor, voices a third and a fifth above a sung A3. */
void singInAMinor (EditorFixture& f)
{
    f.harness.set (tuvo::params::harmonyMode, 1.0f);
    f.harness.set (tuvo::params::key, 9.0f);
    f.harness.set (tuvo::params::scale, 1.0f);
    f.harness.set (tuvo::params::intervals[0], 4.0f);
    f.harness.set (tuvo::params::mutes[0], 0.0f);
    f.harness.set (tuvo::params::intervals[1], 7.0f);
    f.harness.set (tuvo::params::mutes[1], 0.0f);
    // 9600 samples at 48 kHz are 0.2 s of a vowel held at 220 Hz, the A3 of the comment above.
    f.harness.run (tuvo::test::vowel (48000.0, 9600, [] (int) { return 220.0; }));
}

// The name serves as the trace label, the picture's file name and the key by which the tooltip
// test finds a scene; standalone selects the editor options and, when false, a host.
struct Scene
{
    const char* name;
    bool standalone;
    std::function<void (EditorFixture&)> setUp;
    // Defaults to an empty function; the test checks it before calling, so most scenes leave it
    // out.
    std::function<void (EditorFixture&)> tearDown {}; // what a player would do next, if anything
};

/** A left mouse event on a component at its centre. */
juce::MouseEvent mouseAtCentre (juce::Component& c)
{
    const auto centre = c.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    // Position and mouse-down position are both the centre in the component's own coordinates,
    // with the component as both event component and originator and a click count of 1, as
    // mouseDown and mouseUp expect when called directly.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre, {}, 1.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &c, &c, now, centre, now, 1, false);
}

const std::vector<Scene>& scenes()
{
    // Static, so both tests share one list and the tooltip test can find scenes in it by name.
    static const std::vector<Scene> all {
        { "idle", true, [] (EditorFixture&) {} },
        { "learn-armed", true, [] (EditorFixture& f) { f.processor().getLearnEngine().setArmed (true); } },
        { "harmony", true, playAChord },
        { "scale-mode", true, singInAMinor },
        { "recording", true, [] (EditorFixture& f) {
             playAChord (f);
             f.processor().setRateAndBufferSizeDetails (48000.0, 128); // a take needs the device's rate
             A::recButton (f.ed()).onClick();
         } },
        { "update-available", true, [] (EditorFixture& f) {
             // The local update service answers a newer version (see optionsOf).
             auto& checker = f.processor().getUpdateChecker();
             // An ASSERT inside this lambda returns only from the lambda, so a failed check still
             // lets the test paint and check the scene.
             ASSERT_TRUE (checker.waitForCheck (15000));
             ASSERT_TRUE (checker.isUpdateAvailable());
         } },
        { "mappings-empty", true, openMaps },
        { "mappings-full-scrolled", true, [] (EditorFixture& f) {
             // Nine entries are more than the mappings list shows at once, which is what makes it
             // scroll.
             learnChords (f, 9);
             openMaps (f);
             auto& viewport = A::viewport (*A::mappings (f.ed()));
             // The view is moved down by the list's full height, so the picture shows its lower
             // rows rather than its top.
             viewport.setViewPosition (0, viewport.getViewedComponent()->getHeight());
         } },
        { "mappings-override", true, [] (EditorFixture& f) {
             // One note mapping and one CC 12 mapping on channel 1; the engine tests show that a
             // learned controller stops steering its voice on that channel.
             f.processor().getLearnEngine().deserialize ("TUVOMAP v1\nnote 1 60 4 7 0 0 0 0 1 1\ncc 1 12 3 7 0 0 0 0 1 1\n");
             openMaps (f);
         } },
        { "confirm-delete-all", true, [] (EditorFixture& f) {
             learnChords (f, 9);
             openMaps (f);
             // The picture is taken with whatever the reset click brings up, before any answer is
             // given.
             A::resetButton (*A::mappings (f.ed())).onClick();
         } },
        { "chords-cannot-be-saved", true, [] (EditorFixture& f) {
             // A folder where the chord list goes: the store finds it and the line says so.
             f.mappingFile().createDirectory();
             // Armed, the following note 60 is learned as a chord; the sync call then has to store
             // it where a folder now stands.
             f.processor().getLearnEngine().setArmed (true);
             f.harness.sendMidi ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) });
             f.processor().performGlobalSyncIfNeeded();
             // Two ticks let the editor pick up what the store reported before the picture is
             // taken.
             f.tick (2);
         } },
        { "audio-midi-no-inputs", true, [] (EditorFixture& f) { openAudioPanel (f, 0); } },
        { "audio-midi-no-device-open", true, [] (EditorFixture& f) {
             // The audio device is closed before the panel opens, so its first listing finds no
             // open device.
             f.ownDevices->closeAudioDevice();
             openAudioPanel (f, 1);
         } },
        { "device-stopped", true, [] (EditorFixture& f) {
             playAChord (f);
             f.tick();
             // One tick after the chord lets the editor see the device running before it is closed
             // beneath it.
             f.ownDevices->getCurrentAudioDevice()->close();
             f.tick (60); // the meters have fallen
         } },
        { "audio-midi-eight-inputs", true, [] (EditorFixture& f) { openAudioPanel (f, 8); } },
        { "dry-wet-typed", true, [] (EditorFixture& f) {
             // A field is typed into in a window on screen (it takes the keyboard).
             f.ed().addToDesktop (0);
             f.ed().setVisible (true);
             // Each Label child of the slider is its value box; showEditor opens it for typing.
             for (auto* child : A::dryWetSlider (f.ed()).getChildren())
                 if (auto* box = dynamic_cast<juce::Label*> (child))
                     box->showEditor();
         } },
        { "gain-value-shown", true, [] (EditorFixture& f) {
              auto& knob = A::inputGainSlider (f.ed());
              // A press with no release holds the knob in its dragged state for the picture; the
              // release comes in tearDown, after the checks.
              knob.mouseDown (mouseAtCentre (knob)); }, [] (EditorFixture& f) {
              auto& knob = A::inputGainSlider (f.ed()); // let go: the host's gesture ends
              knob.mouseUp (mouseAtCentre (knob)); } },
        { "plugin-idle", false, [] (EditorFixture&) {} },
        { "plugin-scale-mode", false, singInAMinor },
        { "plugin-setup-guide", false, [] (EditorFixture& f) {
             playAChord (f);
             f.tick();
             A::setupButton (f.ed()).onClick();
         } },
        { "plugin-mappings-over-guide", false, [] (EditorFixture& f) {
             learnChords (f, 3);
             A::setupButton (f.ed()).onClick();
             openMaps (f);
         } },
    };
    return all;
}

EditorOptions optionsOf (const Scene& scene)
{
    auto options = tuvo::test::optionsFor (scene.standalone);
    // Plugin scenes name Ardour as their host, standalone ones name none.
    if (! scene.standalone)
        options.daw = tuvo::ui::Daw::ardour;
    // Only this scene gets a newer version to find; every other scene runs with the options
    // optionsFor gives.
    if (juce::String (scene.name) == "update-available")
        options.latestVersion = "1.6.0";
    return options;
}

/** Every control with a tooltip, in the window and its panels as the scene left them. */
std::vector<juce::Component*> controlsWithTips (juce::Component& window)
{
    std::vector<juce::Component*> found;
    std::function<void (juce::Component&)> visit = [&] (juce::Component& c) {
        for (auto* child : c.getChildren())
        {
            // Any component with a settable tooltip counts, not only clickable ones, but only if
            // it and its parents up to the window are visible.
            if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (child))
                if (client->getTooltip().isNotEmpty() && tuvo::test::visibleUpTo (*child, window)
                    && dynamic_cast<juce::Label*> (child) == nullptr) // a slider's text box repeats its slider's tip
                    found.push_back (child);
            // The walk goes down through every child, visible or not; the visibility test only
            // decides what is kept.
            visit (*child);
        }
    };
    visit (window);
    return found;
}
} // namespace

TEST (WindowStates, NoControlIsCoveredAndOnlyThePaletteAndOutfitAreDrawn)
{
    for (const auto& scene : scenes())
    {
        SCOPED_TRACE (scene.name);
        // A fresh fixture per scene, so no state from one scene reaches the next.
        EditorFixture f (optionsOf (scene));
        // The first tick comes before setUp so the editor has a first state; the pump after setUp
        // delivers anything setUp posted, and the second tick lets the editor take it in before
        // painting.
        f.tick();
        scene.setUp (f);
        tuvo::test::pumpMessages();
        f.tick();

        const auto picture = tuvo::test::paintWindow (f.ed());
        // The picture is saved before any check runs, so it is kept even when a check fails.
        tuvo::test::keepPicture (picture, juce::String ("state-") + scene.name);

        // This check makes the window visible itself; the picture above was painted before that.
        tuvo::test::expectNothingCoversAControl (f.ed(), scene.name);
        tuvo::test::expectOnlyThePalette (picture, scene.name);
        // The comparison is with exactly {"Outfit"}, so a window that drew no text at all would
        // fail too.
        EXPECT_EQ (tuvo::test::fontsDrawnBy (f.ed()).families, std::set<juce::String> { "Outfit" });

        // tearDown runs after the checks, so they judge the state setUp left.
        if (scene.tearDown)
            scene.tearDown (f);
    }
}

TEST (WindowStates, EveryTooltipIsOneSizeDrawnAsMeasuredWithRoundCorners)
{
    // Shared across all five scenes, so each tooltip text is shown and saved once in the whole
    // test.
    std::set<juce::String> shown;

    for (const auto* sceneName : { "idle", "mappings-override", "audio-midi-no-inputs", "plugin-setup-guide", "scale-mode" })
    {
        // The iterator is used without comparing it to end(), so every name in the list above must
        // be one of the scene names.
        const auto& scene = *std::find_if (scenes().begin(), scenes().end(),
                                           [&] (const Scene& s) { return juce::String (s.name) == sceneName; });
        EditorFixture f (optionsOf (scene));
        f.tick();
        scene.setUp (f);
        tuvo::test::pumpMessages();
        f.tick();

        auto& editor = f.ed();
        auto& tips = A::tooltipWindow (editor);
        // Painted before any tip is shown, as the reference for the corner pixels below.
        const auto without = tuvo::test::paintWindow (editor);

        for (auto* control : controlsWithTips (editor))
        {
            const auto text = dynamic_cast<juce::SettableTooltipClient*> (control)->getTooltip();
            // insert reports false for a text already in the set, which skips repeats.
            if (! shown.insert (text).second)
                continue; // the same tip on another card, or in another scene
            SCOPED_TRACE (text);

            // Where the mouse rests on the control (the editor stands at the screen's origin).
            tips.displayTip (editor.getLocalArea (control, control->getLocalBounds()).getCentre(), text);
            // ASSERT stops this test at the first tip that does not appear, since the box checks
            // would read a hidden window.
            ASSERT_TRUE (tips.isVisible());
            const auto box = tips.getBounds();
            const auto with = tuvo::test::paintWindow (editor);
            // Keeps the first 24 characters, letters and spaces only; a tip reading "Opens the
            // list of learned chords" as the third shown would be saved as
            // "tooltip-03-Opens-the-list-of-learne".
            const auto slug = text.substring (0, 24).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ ");
            tuvo::test::keepPicture (with, "tooltip-" + juce::String ((int) shown.size()).paddedLeft ('0', 2) + "-" + slug.trim().replaceCharacter (' ', '-'));

            // The whole box must lie inside the editor, not just its origin.
            EXPECT_TRUE (editor.getLocalBounds().contains (box));
            tuvo::test::expectOnlyThePalette (with, text);

            // The window shows at the box's corners, outside its rounded outline.
            for (const auto corner : { box.getTopLeft(), box.getTopRight() - juce::Point<int> (1, 0),
                                       box.getBottomLeft() - juce::Point<int> (0, 1), box.getBottomRight() - juce::Point<int> (1, 1) })
                EXPECT_EQ (with.getPixelAt (corner.x, corner.y), without.getPixelAt (corner.x, corner.y)) << corner.toString();

            // One face at one size, never squeezed: the box was measured with what draws it.
            const auto fonts = tuvo::test::fontsDrawnBy (tips);
            EXPECT_EQ (fonts.families, std::set<juce::String> { "Outfit" });
            EXPECT_EQ (fonts.heights, std::set<float> { 11.5f });
            EXPECT_EQ (fonts.scales, std::set<float> { 1.0f });
            const auto layout = tuvo::TuvoLookAndFeel::tooltipLayout (text);
            // The box height follows the look and feel's own layout of the text: a layout 27.4
            // high rounds up to 28, so the box must be 38.
            EXPECT_EQ (box.getHeight(), (int) std::ceil (layout.getHeight()) + 10);
            EXPECT_LE (layout.getNumLines(), 3) << "a tip wider than a few lines is too long to read";

            // A click where the tip is reaches what is under it.
            EXPECT_NE (editor.getComponentAt (box.getCentre()), &tips);

            // Each tip is hidden before the next is shown, so each picture holds one tip.
            tips.hideTip();
        }
    }

    // Counts distinct texts over all five scenes, not controls.
    EXPECT_GE (shown.size(), 15u) << "every control with a tip was shown";
}
