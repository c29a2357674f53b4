/*
 * Tests the editor window built by EditorFixture: the text, style, tooltip and exact bounds of its
 * controls in the standalone and plug-in layouts; the mix and gain text conversions; the learn,
 * maps and reset buttons with the confirm prompt; how panels replace one another; the setup-guide
 * and update links; the update-check switch; and the first-run panel. Controls are reached through
 * EditorControls under the alias A, and positions are compared in editor coordinates through
 * inWindow. Clicks call onClick directly, so they act at once, and tests pump messages before
 * checking that a panel or prompt has gone.
 */
#include "EditorFixture.h"
#include "tests/support/FakeProgram.h"

#include "editor/theme/Theme.h"
#include "engine/Parameters.h"

#include <gtest/gtest.h>

namespace
{
namespace colour = tuvo::theme::colour;
using tuvo::test::EditorControls;
using tuvo::test::EditorFixture;
using A = EditorControls;
using R = juce::Rectangle<int>;

// One expected button: the accessor that fetches it from an editor, its text as UTF-8 bytes, its
// look-and-feel style, the start of its tooltip and its bounds in editor coordinates.
struct ButtonRow
{
    juce::TextButton& (*button) (ChordwellPluginAudioProcessorEditor&);
    const char* text;
    tuvo::ButtonStyle style;
    const char* tooltipStart;
    R bounds;
};

// Every check runs for every row, and a failure is still recorded even when an earlier check on
// the same button has failed.
void checkButtons (ChordwellPluginAudioProcessorEditor& editor, const std::vector<ButtonRow>& rows)
{
    for (const auto& row : rows)
    {
        auto& b = row.button (editor);
        // SCOPED_TRACE tags each failure with the row's text, so a failing expectation names its
        // button.
        SCOPED_TRACE (row.text);
        // The expected text is held as UTF-8 bytes, so it is converted with fromUTF8 before it is
        // compared with the button's juce::String.
        EXPECT_EQ (b.getButtonText(), juce::String::fromUTF8 (row.text));
        EXPECT_EQ (tuvo::TuvoLookAndFeel::styleOf (b), row.style);
        EXPECT_TRUE (b.getTooltip().startsWith (row.tooltipStart)) << b.getTooltip();
        EXPECT_EQ (tuvo::test::inWindow (editor, b), row.bounds);
        EXPECT_TRUE (b.isVisible());
        // isParentOf searches the whole hierarchy, so the button only needs to sit somewhere under
        // the editor, not directly on it.
        EXPECT_TRUE (editor.isParentOf (&b));
    }
}

TEST (EditorFrame, StandaloneControlsTextsStylesAndLayout)
{
    EditorFixture f;
    auto& e = f.ed();
    // The window is a fixed 720 by 546, and every rectangle below lies within it.
    EXPECT_EQ (e.getBounds(), R (0, 0, 720, 546));
    EXPECT_FALSE (e.isResizable());

    checkButtons (e, {
                         { A::setupGuidesButton, "Setup guides", tuvo::ButtonStyle::quiet, "Open the Tuvo setup guides", { 582, 24, 118, 26 } },
                         { A::recButton, "\xe2\x97\x8f Rec", tuvo::ButtonStyle::standard, "Record what you hear (your instrument + harmonies) to a WAV in Music > Chordwell", { 476, 24, 96, 26 } },
                         { A::setupButton, "Audio & MIDI", tuvo::ButtonStyle::standard, "Choose your audio interface, input, outputs, MIDI devices and buffer size", { 596, 84, 104, 50 } },
                         { A::keysButton, "Keys", tuvo::ButtonStyle::standard, "Play notes from your computer keyboard: A W S E D F T G Y H U J K = C to C, Z / X = octave.", { 442, 401, 56, 26 } },
                         { A::learnButton, "Learn", tuvo::ButtonStyle::standard, "Arm MIDI Learn: set the knobs to a chord, click LEARN, then press a key/pad on your controller", { 504, 401, 68, 26 } },
                         { A::mapsButton, "Maps", tuvo::ButtonStyle::standard, "Show learned mappings", { 578, 401, 52, 26 } },
                         { A::resetButton, "Reset", tuvo::ButtonStyle::standard, "Delete every learned chord (asks first); CC 11-14 then steer the four voices again", { 636, 401, 58, 26 } },
                         { A::hearMeButton, "Hear me", tuvo::ButtonStyle::standard, "On: your instrument always comes through at full volume", { 536, 448, 90, 20 } },
                     });

    // The update button stays out of checkButtons because that helper requires visibility, and
    // this button is hidden while no update is known.
    auto& update = A::updateButton (e);
    EXPECT_FALSE (update.isVisible());
    EXPECT_EQ (tuvo::test::inWindow (e, update), R (484, 514, 134, 22));
    EXPECT_EQ (update.findColour (juce::TextButton::buttonColourId), colour::amber);
    EXPECT_EQ (update.findColour (juce::TextButton::textColourOffId), colour::bg);
    // It is coloured through its own colour IDs rather than a tuvoStyle property.
    EXPECT_FALSE (update.getProperties().contains ("tuvoStyle"));

    // Holds references to the editor's labels, so the table is valid only while the fixture lives.
    const struct
    {
        juce::Label& label;
        const char* text;
        R bounds;
        float height;
        juce::Colour colour;
    } labels[] = {
        { A::brandLabel (e), "VELMORA", { 77, 8, 320, 14 }, 10.0f, colour::lime },
        { A::titleLabel (e), "CHORDWELL", { 76, 21, 320, 26 }, 24.0f, colour::text },
        { A::subtitleLabel (e), "4-voice pitch harmonizer \xc2\xb7 CC 11\xe2\x80\x93"
                                "14 \xc2\xb7 MIDI Learn",
          { 77, 47, 340, 16 },
          11.5f,
          colour::textMuted },
        { A::inputGainLabel (e), "IN", { 32, 448, 48, 14 }, 11.0f, colour::text },
        { A::outputGainLabel (e), "OUT", { 640, 448, 48, 14 }, 11.0f, colour::text },
        { A::dryWetLabel (e), "HARMONY LEVEL", { 98, 450, 140, 18 }, 11.0f, colour::text },
        { A::versionLabel (e), "Chordwell v1.4.1", { 20, 518, 320, 16 }, 10.5f, colour::textMuted },
        { A::statusLabel (e), "", { 50, 396, 384, 36 }, 12.0f, colour::textBody },
    };
    for (const auto& l : labels)
    {
        SCOPED_TRACE (l.text);
        EXPECT_EQ (l.label.getText(), juce::String::fromUTF8 (l.text));
        EXPECT_EQ (tuvo::test::inWindow (e, l.label), l.bounds);
        // Fonts are compared by height alone.
        EXPECT_FLOAT_EQ (l.label.getFont().getHeight(), l.height);
        EXPECT_EQ (l.label.findColour (juce::Label::textColourId), l.colour);
    }

    EXPECT_EQ (tuvo::test::inWindow (e, A::inputGainSlider (e)), R (32, 462, 48, 40));
    EXPECT_EQ (tuvo::test::inWindow (e, A::outputGainSlider (e)), R (640, 462, 48, 40));
    EXPECT_EQ (tuvo::test::inWindow (e, A::dryWetSlider (e)), R (94, 470, 532, 30));
    EXPECT_EQ (tuvo::test::inWindow (e, A::inputMeter (e)), R (20, 450, 6, 50));
    EXPECT_EQ (tuvo::test::inWindow (e, A::outputMeter (e)), R (694, 450, 6, 50));

    // The four cards: x = 20, 193, 366, 539 with width 161.
    const int xs[] = { 20, 193, 366, 539 };
    // Each card is 161 wide with a 12 pixel gap, so x steps by 173: 20, 193, 366, 539. The last
    // card ends at 539 + 161 = 700, leaving the same 20 pixel margin as the left side; each part
    // is checked at an offset from its card's x.
    for (int i = 0; i < 4; ++i)
    {
        auto& card = A::card (e, i);
        const int x = xs[i];
        SCOPED_TRACE (i);
        auto& knob = A::cardKnob (card);
        auto& mute = A::cardMute (card);
        const auto at = [&e] (juce::Component& c) { return tuvo::test::inWindow (e, c); };
        // The name runs from VOICE A for i = 0 to VOICE D for i = 3.
        EXPECT_EQ (A::cardName (card).getText(), "VOICE " + juce::String::charToString ((juce::juce_wchar) ('A' + i)));
        EXPECT_EQ (at (A::cardName (card)), R (x + 30, 158, 121, 18));
        EXPECT_EQ (at (knob), R (x + 28, 184, 92, 92));
        EXPECT_EQ (at (A::cardMeter (card)), R (x + 130, 200, 6, 60));
        EXPECT_EQ (at (A::cardInterval (card)), R (x + 4, 280, 153, 34));
        EXPECT_EQ (at (A::cardIntervalName (card)), R (x + 4, 314, 153, 14));
        EXPECT_EQ (at (mute), R (x + 44, 336, 72, 24));
        EXPECT_EQ (mute.getButtonText(), "MUTE");
        EXPECT_EQ (mute.getTooltip(), "Silence this voice without changing its interval");
        EXPECT_TRUE (knob.getTooltip().startsWith ("Interval in semitones (-24 to +24)."));
        EXPECT_EQ (knob.getMinimum(), -24.0);
        EXPECT_EQ (knob.getMaximum(), 24.0);
        EXPECT_EQ (knob.getInterval(), 1.0);
        EXPECT_TRUE (knob.isDoubleClickReturnEnabled());
        EXPECT_EQ (knob.getDoubleClickReturnValue(), 0.0);
    }
}

TEST (EditorFrame, PluginPathHasNoRecButtonAndASetupButton)
{
    EditorFixture f (tuvo::test::optionsFor (false));
    auto& e = f.ed();

    // In a host there is no rec component at all, so find is used here, because control would
    // throw.
    EXPECT_EQ (tuvo::test::find<juce::Component> (e, "rec"), nullptr);
    auto& setup = A::setupButton (e);
    EXPECT_EQ (setup.getButtonText(), "Setup");
    // The narrower Setup button keeps the right edge at 700: 628 + 72, just as 596 + 104 for the
    // standalone's Audio & MIDI button.
    EXPECT_EQ (setup.getBounds(), R (628, 84, 72, 50));
    EXPECT_TRUE (setup.getTooltip().contains ("Ardour, Reaper, Bitwig Studio, Carla or any LV2/VST3 host"));

    // A plug-in starts at Dry/Wet 0 with "Hear me" off.
    EXPECT_EQ (A::dryWetLabel (e).getText(), "DRY / WET");
    // getTextFromValue of the current value shows the starting mix the way the slider prints it.
    EXPECT_EQ (A::dryWetSlider (e).getTextFromValue (A::dryWetSlider (e).getValue()), "0%");

    // Setup opens and closes the onboarding panel; Back while it is open.
    setup.onClick();
    EXPECT_TRUE (A::onboardingPanelOpen (e));
    EXPECT_EQ (setup.getButtonText(), "Back");
    EXPECT_EQ (A::mappingsPanel (e), nullptr);
    // Closing is deferred to the message loop, hence the pump before checking that the panel has
    // gone.
    setup.onClick();
    tuvo::test::pumpMessages();
    EXPECT_FALSE (A::onboardingPanelOpen (e));
    EXPECT_EQ (setup.getButtonText(), "Setup");
    // Closing the onboarding panel stores onboardingDone as true.
    EXPECT_TRUE (tuvo::ui::openUiPrefs()->getBoolValue (tuvo::ui::prefs::onboardingDone));
}

TEST (EditorFrame, ConversionsAndKnobResets)
{
    EditorFixture f;
    auto& e = f.ed();
    auto& in = A::inputGainSlider (e);
    auto& out = A::outputGainSlider (e);
    auto& mix = A::dryWetSlider (e);

    // Positive gains carry an explicit plus sign; zero gets none.
    EXPECT_EQ (in.getTextFromValue (3.0), "+3.0 dB");
    EXPECT_EQ (out.getTextFromValue (0.0), "0.0 dB");
    EXPECT_EQ (out.getTextFromValue (-6.0), "-6.0 dB");
    EXPECT_EQ (in.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_TRUE (in.isDoubleClickReturnEnabled());
    EXPECT_EQ (in.getDoubleClickReturnValue(), 0.0);

    // Typing into the mix box: the text reaches the parameter through our conversion.
    const struct
    {
        const char* typed;
        float percent;
    } typed[] = { { "150%", 100.0f }, { "abc", 0.0f }, { " 40 %", 40.0f } };
    for (const auto& t : typed)
    {
        // getValueFromText parses the typed text, and setValue with sendNotificationSync pushes
        // the result to the parameter at once, so the harness reads it straight after. "150%"
        // lands at 100, "abc" at 0, and the spaces in " 40 %" do not stop it being read as 40.
        mix.setValue (mix.getValueFromText (t.typed), juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (f.harness.get (tuvo::params::dryWet), t.percent) << t.typed;
    }
    EXPECT_EQ (mix.getTextFromValue (75.0), "75%");

    // The standalone app starts at 50 % with "Hear me" on: the label follows the toggle.
    EXPECT_TRUE (A::hearMeButton (e).getToggleState());
    EXPECT_EQ (A::hearMeButton (e).findColour (juce::TextButton::buttonOnColourId), colour::lime);
    // The parameter is switched off first, and then the button's handler runs; afterwards the
    // label reads DRY / WET, as it does in a plug-in.
    tuvo::test::setParameter (f.processor().apvts, tuvo::params::hearMe, 0.0f);
    A::hearMeButton (e).onClick();
    EXPECT_EQ (A::dryWetLabel (e).getText(), "DRY / WET");
}

TEST (EditorFrame, LearnMapsAndResetButtons)
{
    EditorFixture f;
    auto& e = f.ed();
    auto& learn = f.processor().getLearnEngine();

    // Each click flips the learn engine's armed state.
    A::learnButton (e).onClick();
    EXPECT_TRUE (learn.isArmed());
    A::learnButton (e).onClick();
    EXPECT_FALSE (learn.isArmed());

    auto& maps = A::mapsButton (e);
    maps.onClick();
    EXPECT_TRUE (A::mappingsPanelOpen (e));
    EXPECT_EQ (maps.getButtonText(), "Back");
    EXPECT_EQ (A::mappingsPanel (e)->getBounds(), R (20, 148, 680, 240));
    maps.onClick();
    tuvo::test::pumpMessages();
    EXPECT_FALSE (A::mappingsPanelOpen (e));
    EXPECT_EQ (maps.getButtonText(), "Maps");

    // With chords learned, Reset asks first; Escape and Cancel keep them.
    learn.setArmed (true);
    // While armed, one note-on through the processor teaches one chord. The test arms again
    // afterwards so it can show that asking leaves arming untouched.
    f.harness.sendMidi ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) });
    learn.setArmed (true);
    ASSERT_EQ (learn.getMappings().size(), 1u);
    A::resetButton (e).onClick();
    auto* prompt = A::confirmPrompt (e);
    ASSERT_NE (prompt, nullptr);
    EXPECT_EQ (prompt->getQuestion(), "Delete 1 learned chord?");
    EXPECT_EQ (prompt->getBounds(), e.getLocalBounds()) << "nothing else can be clicked meanwhile";
    // A true result means the prompt handled Return.
    EXPECT_TRUE (prompt->keyPressed (juce::KeyPress (juce::KeyPress::returnKey))) << "Return takes Cancel, the default";
    tuvo::test::pumpMessages();
    EXPECT_EQ (A::confirmPrompt (e), nullptr);
    EXPECT_EQ (learn.getMappings().size(), 1u);
    EXPECT_TRUE (learn.isArmed()) << "asking changes nothing";

    A::resetButton (e).onClick();
    // The key goes to the editor, not the prompt; arming is checked afterwards to show that Escape
    // only cancelled.
    EXPECT_TRUE (e.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))) << "Escape cancels before it disarms";
    tuvo::test::pumpMessages();
    EXPECT_EQ (learn.getMappings().size(), 1u);
    EXPECT_TRUE (learn.isArmed());

    A::resetButton (e).onClick();
    A::confirmPrompt (e)->getCancelButton().onClick();
    tuvo::test::pumpMessages();
    EXPECT_EQ (learn.getMappings().size(), 1u);

    // Only Delete clears: the list empties even while armed, and learning disarms.
    A::resetButton (e).onClick();
    // Confirming clears the mappings at once, before any pump, while the prompt itself goes only
    // after messages are pumped.
    A::confirmPrompt (e)->getConfirmButton().onClick();
    EXPECT_TRUE (learn.getMappings().empty());
    EXPECT_FALSE (learn.isArmed());
    tuvo::test::pumpMessages();
    EXPECT_EQ (A::confirmPrompt (e), nullptr);

    // An empty list resets at once: nothing to ask about.
    learn.setArmed (true);
    // With nothing learned, Reset skips the prompt and still disarms learning.
    A::resetButton (e).onClick();
    EXPECT_EQ (A::confirmPrompt (e), nullptr);
    EXPECT_FALSE (learn.isArmed());
}

TEST (EditorFrame, PanelsCloseEachOther)
{
    EditorFixture f;
    auto& e = f.ed();

    A::setupButton (e).onClick();
    EXPECT_TRUE (A::audioMidiPanelOpen (e));
    EXPECT_EQ (A::setupButton (e).getButtonText(), "Back");

    // Opening the mappings panel leaves the audio panel in place underneath.
    A::mapsButton (e).onClick(); // the mappings panel opens over the audio panel
    EXPECT_TRUE (A::mappingsPanelOpen (e));
    EXPECT_TRUE (A::audioMidiPanelOpen (e));

    A::setupButton (e).onClick(); // it was open: this click closes it
    tuvo::test::pumpMessages();
    EXPECT_FALSE (A::audioMidiPanelOpen (e));
    EXPECT_EQ (A::setupButton (e).getButtonText(), "Audio & MIDI");

    A::setupButton (e).onClick(); // opening the audio panel closes the mappings panel
    tuvo::test::pumpMessages();
    EXPECT_TRUE (A::audioMidiPanelOpen (e));
    EXPECT_FALSE (A::mappingsPanelOpen (e));
    EXPECT_EQ (A::mapsButton (e).getButtonText(), "Maps");

    // Without the app's device manager (a host) there is no audio panel to open.
    tuvo::ui::EditorEnvironment bare;
    bare.standalone = true;
    // A second editor on the fixture's processor, built with the bare environment.
    ChordwellPluginAudioProcessorEditor alone (f.processor(), bare);
    A::setupButton (alone).onClick();
    EXPECT_FALSE (A::audioMidiPanelOpen (alone));
    EXPECT_EQ (A::setupButton (alone).getButtonText(), "Audio & MIDI");
}

TEST (EditorFrame, SetupGuidesOpenTheChapterOfTheHostOrSayWhereTheyAre)
{
    tuvo::test::ScopedHome home;
    tuvo::test::FakeProgram browser (home, "xdg-open");
    const juce::String page = "https://site.example/pages/setup";

    const struct
    {
        bool standalone;
        std::optional<tuvo::ui::Daw> daw;
        const char* anchor;
    } cases[] = { { true, std::nullopt, "before-you-start" }, { false, std::nullopt, "before-you-start" }, { false, tuvo::ui::Daw::ardour, "ardour" }, { false, tuvo::ui::Daw::anyHost, "any-host" } };

    // Each case builds a fresh fixture and clears the browser log first. The expected result is
    // one argument: the page, then '#', then the anchor.
    for (const auto& c : cases)
    {
        tuvo::test::EditorOptions options;
        options.standalone = c.standalone;
        options.daw = c.daw;
        EditorFixture f (options);
        browser.log.deleteFile();
        A::setupGuidesButton (f.ed()).onClick();
        EXPECT_EQ (browser.arguments(), juce::StringArray (page + "#" + c.anchor));
    }

    // No browser to start: the status line says where the guides are, and where the
    // newer release is.
    home.set ("PATH", home.root.getFullPathName());
    tuvo::test::EditorOptions newer;
    // The local update service reports 1.6.0, above the editor's own 1.4.1, so an update becomes
    // available.
    newer.latestVersion = "1.6.0";
    EditorFixture f (newer);
    A::setupGuidesButton (f.ed()).onClick();
    // The notice reaches the status label on the next tick.
    f.tick();
    EXPECT_EQ (A::statusLabel (f.ed()).getText(), "Couldn't open your browser. Setup guides: " + page);
    EXPECT_EQ (A::noticeTicks (f.ed()), 149);

    auto& checker = f.processor().getUpdateChecker();
    // waitForCheck blocks until the background check against the fixture's local server finishes
    // or the given limit passes.
    ASSERT_TRUE (checker.waitForCheck (15000));
    ASSERT_TRUE (checker.isUpdateAvailable());
    // The download address is then reported in the status line as well, because there is still no
    // browser to start.
    A::updateButton (f.ed()).onClick();
    f.tick();
    EXPECT_EQ (A::statusLabel (f.ed()).getText(), "Couldn't open your browser. Download: " + checker.getDownloadUrl());
}

TEST (EditorFrame, TheUpdateCheckCanBeSwitchedOffForEveryInstance)
{
    tuvo::test::EditorOptions newer;
    newer.latestVersion = "1.6.0";
    {
        EditorFixture f (newer);
        // The switch starts on because storePreferences removed the stored value.
        auto& toggle = A::updateCheckButton (f.ed());
        EXPECT_EQ (toggle.getButtonText(), "Update check: on");
        EXPECT_EQ (tuvo::TuvoLookAndFeel::styleOf (toggle), tuvo::ButtonStyle::quiet);
        EXPECT_EQ (tuvo::test::inWindow (f.ed(), toggle), R (344, 514, 136, 22));

        toggle.onClick();
        EXPECT_EQ (toggle.getButtonText(), "Update check: off");
        // The default passed to getBoolValue is true, so reading false proves that off was
        // written.
        EXPECT_FALSE (tuvo::ui::openUiPrefs()->getBoolValue (tuvo::ui::prefs::checkForUpdates, true));
    }

    // Switched off, a window that opens asks nothing (the fixture only forgets the day's
    // check; the switch stays as the player left it).
    tuvo::test::ProcessorHarness other (48000.0, 128, {}, {}, { "http://127.0.0.1:9", "https://store.example/", "1.4.1", {}, {} });
    tuvo::ui::EditorEnvironment hosted;
    // Built with the stored switch off, the editor starts no check, so isChecking is already false
    // right after construction.
    ChordwellPluginAudioProcessorEditor editor (other.processor, hosted);
    EXPECT_FALSE (other.processor.getUpdateChecker().isChecking());
    EXPECT_EQ (A::updateCheckButton (editor).getButtonText(), "Update check: off");

    // Switched on again, the check it was spared runs at once.
    tuvo::ui::openUiPrefs()->removeValue (tuvo::ui::prefs::lastUpdateCheck);
    // lastUpdateCheck was just removed, so switching back on runs the check at once and stores its
    // time.
    A::updateCheckButton (editor).onClick();
    EXPECT_EQ (A::updateCheckButton (editor).getButtonText(), "Update check: on");
    // The default passed here is false, so reading true proves that on was written.
    EXPECT_TRUE (tuvo::ui::openUiPrefs()->getBoolValue (tuvo::ui::prefs::checkForUpdates, false));
    EXPECT_TRUE (tuvo::ui::openUiPrefs()->containsKey (tuvo::ui::prefs::lastUpdateCheck)) << "the day's check was taken";
}

// Each block builds and destroys its own fixture, so the stored preferences are reset between the
// three cases.
TEST (EditorFrame, FirstRunOpensThePanelOnce)
{
    {
        EditorFixture f (tuvo::test::optionsFor (true, true));
        EXPECT_FALSE (A::audioMidiPanelOpen (f.ed()));
        // The panel opens on the first tick, not in the constructor.
        f.tick();
        EXPECT_TRUE (A::audioMidiPanelOpen (f.ed()));
        // Opening the panel stores standaloneAudioDone, so a later window with that flag set skips
        // the panel.
        EXPECT_TRUE (tuvo::ui::openUiPrefs()->getBoolValue (tuvo::ui::prefs::standaloneAudioDone));
    }
    {
        // A hosted first run opens the onboarding panel instead of the audio panel.
        EditorFixture f (tuvo::test::optionsFor (false, true));
        f.tick();
        EXPECT_TRUE (A::onboardingPanelOpen (f.ed()));
        EXPECT_FALSE (A::audioMidiPanelOpen (f.ed()));
    }
    {
        EditorFixture f (tuvo::test::optionsFor (true, false));
        // With both done flags stored, three ticks open no panel.
        f.tick (3);
        EXPECT_FALSE (A::audioMidiPanelOpen (f.ed()));
    }
}
} // namespace
