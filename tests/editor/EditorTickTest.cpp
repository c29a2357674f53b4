/*
 * Drives the editor through its periodic tick and checks what each tick publishes: the status
 * struct, the chip texts, the status line and its colour, the meters, the cards and the header
 * buttons. Each test builds an EditorFixture, sets parameters, sends MIDI or runs audio blocks
 * through the harness, then calls tick a counted number of times. The counts encode the editor's
 * timing rules: how long MIDI stays active, how long silence must last, and how long notices and
 * "Mapped." are shown. Every reading goes through the EditorControls accessors, so the tests never
 * depend on the layout.
 */
#include "EditorFixture.h"

#include "editor/status/StatusText.h"
#include "editor/theme/Theme.h"
#include "engine/Parameters.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

namespace
{
namespace colour = tuvo::theme::colour;
using tuvo::test::EditorFixture;
using A = tuvo::test::EditorControls;
using tuvo::test::control;

// Reads the status label's current text. The tests compare whole sentences, so any rewording of a
// message must be matched here.
juce::String statusLine (EditorFixture& f) { return A::statusLabel (f.ed()).getText(); }
// Reads the colour the editor last gave the label. It returns a colour set explicitly on the
// label, not a look-and-feel default, so it changes with each state.
juce::Colour statusColour (EditorFixture& f) { return A::statusLabel (f.ed()).findColour (juce::Label::textColourId); }

TEST (EditorTick, MidiChipActivityAndIdle)
{
    EditorFixture f;
    f.tick();
    EXPECT_FALSE (A::status (f.ed()).midiSeenEarlier);
    EXPECT_TRUE (A::status (f.ed()).lastMidiText.isEmpty());

    f.harness.sendMidi ({ juce::MidiMessage::controllerEvent (1, 12, 64) });
    f.tick();
    const auto& s = A::status (f.ed());
    EXPECT_TRUE (s.midiActive);
    EXPECT_TRUE (s.midiSeenEarlier);
    EXPECT_EQ (s.lastMidiText, juce::String::fromUTF8 ("CH 1  \xc2\xb7  CC 12  \xc2\xb7  64"));

    // The tick above counts as the first of the activity window. After 89 more ticks (90 in all)
    // the chip is still active, and the next tick turns it idle.
    f.tick (89);
    EXPECT_TRUE (A::status (f.ed()).midiActive);
    f.tick();
    EXPECT_FALSE (A::status (f.ed()).midiActive);
    // With midiActive false, the chip falls back to "Idle. Last: …" and keeps the last message's
    // text, which is still stored in the status.
    const auto chip = tuvo::ui::midiChip (A::status (f.ed()), false, true);
    EXPECT_EQ (chip.value, juce::String::fromUTF8 ("Idle. Last: CH 1  \xc2\xb7  CC 12  \xc2\xb7  64"));

    // A note-on reports its velocity instead of a controller value, and its channel is taken from
    // the message (3 here).
    f.harness.sendMidi ({ juce::MidiMessage::noteOn (3, 60, (juce::uint8) 100) });
    f.tick();
    EXPECT_EQ (A::status (f.ed()).lastMidiText, juce::String::fromUTF8 ("CH 3  \xc2\xb7  note  \xc2\xb7  vel 100"));
}

TEST (EditorTick, AudioEngineRowsAndTheSilenceRule)
{
    EditorFixture f;
    // One 128-sample block of a 440 Hz sine at amplitude 0.5, enough for the input meter to read
    // above 0.5.
    const auto tone = tuvo::test::sine (440.0, 48000.0, 128, 0.5f);

    f.harness.run (tone);
    f.tick();
    ASSERT_TRUE (A::status (f.ed()).audioInput.has_value());
    EXPECT_TRUE (*A::status (f.ed()).audioInput);
    EXPECT_GT (A::inputMeter (f.ed()).getLevel(), 0.5f);

    // 60 ticks of silence: no input; one tick with signal brings it back.
    f.harness.run (std::vector<float> (128, 0.0f));
    // Together with the tick below, 60 silent ticks in all: after 59 the input still counts as
    // present, and the 60th clears it.
    f.tick (59);
    EXPECT_TRUE (*A::status (f.ed()).audioInput);
    f.tick();
    EXPECT_FALSE (*A::status (f.ed()).audioInput);
    // A single block with signal restores the input at once; there is no waiting period on the way
    // back.
    f.harness.run (tone);
    f.tick();
    EXPECT_TRUE (*A::status (f.ed()).audioInput);

    // No sample rate: the engine is not running.
    f.engine().currentSampleRate = 0.0;
    f.tick();
    // With no sample rate, audioInput becomes empty (unknown) rather than false, and the chip then
    // reports that it is waiting for a device.
    EXPECT_FALSE (A::status (f.ed()).audioInput.has_value());
    EXPECT_EQ (tuvo::ui::audioChip (A::status (f.ed()), true).value, "Waiting for the audio device");
}

TEST (EditorTick, TheInputsNoteIsShownWhileHeardAndAfewTicksMore)
{
    EditorFixture f;
    // A sustained vowel at 220 Hz. 69 + 12·log2(220/440) = 57, which the chip prints as A3.
    const auto sung = tuvo::test::vowel (48000.0, 4800, [] (int) { return 220.0; });

    f.harness.run (sung);
    f.tick();
    EXPECT_EQ (A::status (f.ed()).inputNote, 57);
    EXPECT_TRUE (A::chipText (f.ed(), 1).endsWith ("A3")) << A::chipText (f.ed(), 1);

    // Silence: the note stays ten ticks, then goes; the input stays present for now.
    f.harness.run (std::vector<float> (4800, 0.0f));
    // The note is held through 9 silent ticks and cleared on the 10th. audioInput still holds
    // because 10 ticks is well under the 60-tick silence rule.
    f.tick (9);
    EXPECT_EQ (A::status (f.ed()).inputNote, 57);
    f.tick();
    EXPECT_EQ (A::status (f.ed()).inputNote, -1);
    EXPECT_EQ (A::chipText (f.ed(), 1), "Input present");
}

TEST (EditorTick, TheHarmonyModeControlSetsAndFollowsItsParameters)
{
    EditorFixture f;
    auto& mode = control<juce::Button> (f.ed(), "harmonyMode/mode");
    auto& key = control<juce::ComboBox> (f.ed(), "harmonyMode/key");
    auto& scale = control<juce::ComboBox> (f.ed(), "harmonyMode/scale");
    EXPECT_EQ (mode.getButtonText(), "INTERVALS");
    EXPECT_LT (key.getAlpha(), 1.0f) << "dimmed in Intervals mode";

    // triggerClick reaches the button's listeners through the message queue, so the queue is
    // pumped before the tick that reads the parameter back.
    mode.triggerClick();
    tuvo::test::pumpMessages();
    f.tick();
    EXPECT_EQ (f.harness.get (tuvo::params::harmonyMode), 1.0f);
    EXPECT_EQ (mode.getButtonText(), "SCALE");
    // In Scale mode the key control is drawn at full alpha again.
    EXPECT_EQ (key.getAlpha(), 1.0f);

    key.setSelectedItemIndex (9); // A
    scale.setSelectedItemIndex (5);
    tuvo::test::pumpMessages(); // as a choice from the menu, told asynchronously
    EXPECT_EQ (f.harness.get (tuvo::params::key), 9.0f);
    EXPECT_EQ (f.harness.get (tuvo::params::scale), 5.0f);

    // A host or a state changes them: the control follows.
    f.harness.set (tuvo::params::harmonyMode, 0.0f);
    // The host changes only the mode and the key. The scale box is expected to keep index 5, which
    // proves the control reads every parameter back rather than resetting the ones left unchanged.
    f.harness.set (tuvo::params::key, 3.0f);
    tuvo::test::pumpMessages();
    f.tick();
    EXPECT_EQ (mode.getButtonText(), "INTERVALS");
    EXPECT_EQ (key.getText(), "Eb");
    EXPECT_EQ (scale.getText(), "Major Pentatonic");
}

TEST (EditorTick, AStoppedAudioDeviceIsShownAndItsLevelsFall)
{
    EditorFixture f;
    f.harness.set (tuvo::params::intervals[1], 7.0f);
    f.harness.set (tuvo::params::mutes[1], 0.0f);
    // Twenty blocks give the input and card meters time to rise past their thresholds before the
    // device is stopped.
    for (int block = 0; block < 20; ++block)
        f.harness.run (tuvo::test::sine (440.0, 48000.0, 128, 0.5f));
    f.tick();
    ASSERT_EQ (A::status (f.ed()).device, tuvo::ui::DeviceState::running);
    EXPECT_GT (A::inputMeter (f.ed()).getLevel(), 0.5f);
    EXPECT_GT (A::cardMeter (A::card (f.ed(), 1)).getLevel(), 0.1f);

    // The device stopped under the app (its JACK server quit): the last levels stay in
    // the engine's status, but the window shows none, and says what happened.
    f.ownDevices->getCurrentAudioDevice()->close();
    // Sixty ticks pass before the check, so the meters have time to fall under 0.01 from the
    // levels reached above.
    f.tick (60);
    EXPECT_EQ (A::status (f.ed()).device, tuvo::ui::DeviceState::stopped);
    EXPECT_FALSE (A::status (f.ed()).audioInput.has_value());
    EXPECT_EQ (tuvo::ui::audioChip (A::status (f.ed()), true).value, "Audio device stopped");
    EXPECT_EQ (tuvo::ui::audioChip (A::status (f.ed()), true).colour, colour::danger);
    EXPECT_TRUE (statusLine (f).startsWith ("The audio device stopped.")) << statusLine (f);
    EXPECT_EQ (statusColour (f), colour::amber);
    EXPECT_LT (A::inputMeter (f.ed()).getLevel(), 0.01f);
    EXPECT_LT (A::outputMeter (f.ed()).getLevel(), 0.01f);
    // All four card meters must fall, including the three voices that were never unmuted.
    for (int v = 0; v < 4; ++v)
        EXPECT_LT (A::cardMeter (A::card (f.ed(), v)).getLevel(), 0.01f) << "voice " << v;

    // No device at all.
    f.ownDevices->closeAudioDevice();
    // Closing the device outright gives the none state, which is reported differently from a
    // device that stopped.
    f.tick();
    EXPECT_EQ (A::status (f.ed()).device, tuvo::ui::DeviceState::none);
    EXPECT_EQ (tuvo::ui::audioChip (A::status (f.ed()), true).value, "No audio device open");
    EXPECT_EQ (statusLine (f), "No audio device is open. Pick one in Audio & MIDI.");

    // Back, as the app reopens it.
    f.ownDevices->restartLastAudioDevice();
    // One block after the restart is enough to report running again with input present.
    f.harness.run (tuvo::test::sine (440.0, 48000.0, 128, 0.5f));
    f.tick();
    EXPECT_EQ (A::status (f.ed()).device, tuvo::ui::DeviceState::running);
    EXPECT_TRUE (*A::status (f.ed()).audioInput);
}

TEST (EditorTick, ChordsThatCannotBeSavedAreSaidOnce)
{
    EditorFixture f;
    f.tick();
    // With a directory where the file should be, saving fails, and the message explains that the
    // path is neither read nor replaced.
    f.mappingFile().createDirectory(); // a folder where the chord list goes: never written over

    f.processor().getLearnEngine().setArmed (true);
    f.harness.sendMidi ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) });
    f.processor().performGlobalSyncIfNeeded(); // the processor's own timer stores it and finds the problem
    f.tick (2);                                // the next tick takes it up, the one after shows it
    EXPECT_EQ (statusLine (f), "Learned chords can't be saved: " + f.mappingFile().getFullPathName() + ": it cannot be read, so it is not written over");
    EXPECT_EQ (statusColour (f), colour::amber);

    // Said once: after the notice's five seconds the line goes back, and stays back while
    // the problem lasts.
    f.tick (150);
    EXPECT_FALSE (statusLine (f).startsWith ("Learned chords")) << statusLine (f);
    f.tick (120);
    EXPECT_FALSE (statusLine (f).startsWith ("Learned chords")) << statusLine (f);
}

TEST (EditorTick, HarmonyCountsLiveVoices)
{
    EditorFixture f;
    f.tick();
    EXPECT_FALSE (A::status (f.ed()).harmonyActive);

    f.harness.set (tuvo::params::intervals[1], 7.0f);
    f.harness.set (tuvo::params::mutes[1], 0.0f);
    // The voice is counted only after the engine has processed a block, so one silent block is run
    // before the tick.
    f.harness.run (std::vector<float> (128, 0.0f));
    f.tick();
    EXPECT_TRUE (A::status (f.ed()).harmonyActive);
    EXPECT_EQ (A::status (f.ed()).voicesLive, 1);
    EXPECT_EQ (tuvo::ui::harmonyChip (A::status (f.ed()), true).value, "1 voice live");
    // An interval of 7 semitones is named "5th up".
    EXPECT_EQ (A::cardIntervalName (A::card (f.ed(), 1)).getText(), "5th up");

    for (int v : { 0, 2 })
    {
        // Voices 0 and 2 are set to an octave down and unmuted. Voice 3 keeps its default and is
        // not counted, which gives 3 live voices.
        f.harness.set (tuvo::params::intervals[(size_t) v], -12.0f);
        f.harness.set (tuvo::params::mutes[(size_t) v], 0.0f);
    }
    f.harness.run (std::vector<float> (128, 0.0f));
    f.tick();
    EXPECT_EQ (A::status (f.ed()).voicesLive, 3);
}

TEST (EditorTick, StatusLineRowsNoticeAndMappedMessage)
{
    EditorFixture f;
    f.harness.set (tuvo::params::intervals[0], 4.0f);
    f.harness.set (tuvo::params::mutes[0], 0.0f);
    f.harness.run (std::vector<float> (128, 0.0f));
    f.tick();
    EXPECT_EQ (statusLine (f), "Harmony active. It bypasses itself when all voices are at 0 or muted.");

    // A learned mapping: "Mapped." for 60 ticks.
    auto& learn = f.processor().getLearnEngine();
    learn.setArmed (true);
    f.tick();
    EXPECT_TRUE (statusLine (f).startsWith ("MIDI Learn armed."));
    f.harness.sendMidi ({ juce::MidiMessage::controllerEvent (2, 13, 100) });
    f.tick();
    // The CC on channel 2 becomes a learned trigger. The line names the action because learning
    // replaced the armed message.
    EXPECT_EQ (statusLine (f), "Mapped. Press that key any time to recall this chord.");
    EXPECT_EQ (statusColour (f), colour::lime);
    // The tick at 431 plus these 59 make 60. By then "Mapped." has ended and the override warning,
    // which is lower in priority, shows.
    f.tick (59);
    // A CC 11-14 trigger overrides a Tapgrid control: the amber line follows.
    EXPECT_EQ (statusLine (f), "A mapping overrides a Tapgrid CC. Open Maps to review it, or Reset to restore.");
    EXPECT_EQ (statusColour (f), colour::amber);

    // A notice wins over it for 150 ticks.
    f.ed().showNotice ("Saved: Music > Chordwell > Take 1.wav");
    // The notice holds for 149 ticks and is gone on the 150th, after which the override line
    // returns because the mapping still exists.
    f.tick (149);
    EXPECT_EQ (statusLine (f), "Saved: Music > Chordwell > Take 1.wav");
    f.tick();
    EXPECT_TRUE (statusLine (f).startsWith ("A mapping overrides"));

    // Reset opens a confirmation prompt, and only confirming it clears the mapping. After that the
    // line drops back to the plain harmony message.
    A::resetButton (f.ed()).onClick();
    A::confirmPrompt (f.ed())->getConfirmButton().onClick();
    f.tick();
    EXPECT_TRUE (statusLine (f).startsWith ("Harmony active."));

    // Muting the only live voice leaves every voice at 0 or muted, so the engine bypasses itself,
    // and the line says so in the muted text colour.
    f.harness.set (tuvo::params::mutes[0], 1.0f);
    f.harness.run (std::vector<float> (128, 0.0f));
    f.tick();
    EXPECT_EQ (statusLine (f), "Bypassed. All voices are at 0 or muted, so only the dry signal plays.");
    EXPECT_EQ (statusColour (f), colour::textMuted);
}

TEST (EditorTick, LearnButtonBlinksWhileArmed)
{
    EditorFixture f;
    auto& learn = A::learnButton (f.ed());
    f.processor().getLearnEngine().setArmed (true);
    f.tick();

    EXPECT_EQ (learn.getButtonText(), "Cancel");
    EXPECT_TRUE (learn.isColourSpecified (juce::TextButton::buttonColourId));
    EXPECT_EQ (learn.findColour (juce::TextButton::buttonColourId), colour::lime) << "lit as soon as armed";
    EXPECT_EQ (learn.findColour (juce::TextButton::textColourOffId), colour::bg);

    // Lit for 12 ticks (about 400 ms), then dark for 12, and so on.
    std::vector<bool> lit;
    // The button is sampled before each tick. Index i is the state after i ticks from arming: 0–11
    // lit, 12–23 dark, 24–35 lit. For example, i = 13 gives 13/12 = 1, which is odd, so dark.
    for (int i = 0; i < 36; ++i)
    {
        lit.push_back (learn.findColour (juce::TextButton::buttonColourId) == colour::lime);
        if (! lit.back())
        {
            EXPECT_EQ (learn.findColour (juce::TextButton::textColourOffId), colour::text);
        }
        f.tick();
    }
    for (int i = 0; i < 36; ++i)
        EXPECT_EQ (lit[(size_t) i], (i / 12) % 2 == 0) << "tick " << i;

    f.processor().getLearnEngine().setArmed (false);
    f.tick();
    EXPECT_EQ (learn.getButtonText(), "Learn");
    // Disarming removes the colour overrides entirely rather than setting them to the normal
    // colours, so the button goes back to its look-and-feel defaults.
    EXPECT_FALSE (learn.isColourSpecified (juce::TextButton::buttonColourId));
    EXPECT_FALSE (learn.isColourSpecified (juce::TextButton::textColourOffId));
}

TEST (EditorTick, CardsFollowControlChanges)
{
    EditorFixture f;
    f.harness.sendMidi ({ juce::MidiMessage::controllerEvent (1, 12, 71) }); // B to +7
    f.tick();

    auto& card = A::card (f.ed(), 1);
    EXPECT_EQ (A::cardInterval (card).getText(), "+7");
    // A control change starts a 5-tick flash and a glide on the card. Neither depends on whether
    // the voice is live.
    EXPECT_EQ (card.getFlashTicks(), 5);
    EXPECT_TRUE (card.isGliding());
    EXPECT_FALSE (card.isLive()); // still muted by default
    f.harness.set (tuvo::params::mutes[1], 0.0f);
    f.tick();
    EXPECT_TRUE (card.isLive());
}

TEST (EditorTick, UpdateButtonShowsWhenTheServiceHasANewerRelease)
{
    // Each version gets a fresh fixture and a separate request. Only "1.6.0" is expected to show
    // the update button, and "1.4.1" is not.
    for (const auto* latest : { "1.4.1", "1.6.0" })
    {
        tuvo::test::EditorOptions options;
        options.latestVersion = latest;
        EditorFixture f (options);

        // The editor asked for one check when it opened.
        auto& checker = f.processor().getUpdateChecker();
        // Waits up to 15000 ms for the editor's background check to finish before counting
        // requests.
        ASSERT_TRUE (checker.waitForCheck (15000));
        EXPECT_EQ (f.updateService.requestCount(), 1);

        f.tick();
        EXPECT_EQ (A::updateButton (f.ed()).isVisible(), juce::String (latest) == "1.6.0") << latest;
    }
}

TEST (EditorTick, OneUpdateCheckADayForTheUserWhateverInstanceAsks)
{
    tuvo::test::EditorOptions options;
    options.latestVersion = "1.6.0";
    EditorFixture f (options);
    auto& checker = f.processor().getUpdateChecker();
    ASSERT_TRUE (checker.waitForCheck (15000));
    ASSERT_EQ (f.updateService.requestCount(), 1);

    // Another instance (a second plug-in, the app started again) opens its window: the
    // check of the day is done, for it too.
    tuvo::test::ProcessorHarness other (48000.0, 128, {}, f.takes.root,
                                        { f.updateService.baseUrl(), "https://store.example/", "1.4.1", {}, {} });
    tuvo::ui::EditorEnvironment hosted;
    {
        // Scoped so this editor is destroyed before the third one is built. Because the day's
        // check is already recorded in the shared preferences, it starts no check.
        ChordwellPluginAudioProcessorEditor second (other.processor, hosted);
        EXPECT_FALSE (other.processor.getUpdateChecker().isChecking());
    }
    EXPECT_EQ (f.updateService.requestCount(), 1);

    // A last check that lies in the future (a clock set back) does not count.
    tuvo::ui::openUiPrefs()->setValue (tuvo::ui::prefs::lastUpdateCheck,
                                       juce::String (juce::Time::currentTimeMillis() + 3600000));
    // The preference is set 3600000 ms (one hour) ahead of now. A time in the future is not taken
    // as a recent check, so this editor checks and the count reaches 2.
    ChordwellPluginAudioProcessorEditor third (other.processor, hosted);
    auto& thirdChecker = other.processor.getUpdateChecker();
    ASSERT_TRUE (thirdChecker.waitForCheck (15000));
    EXPECT_EQ (f.updateService.requestCount(), 2);
}

TEST (EditorTick, HeadphoneWarningEveryThirtyTicks)
{
    const struct
    {
        const char* device;
        bool warns;
    } cases[] = { { "MacBook Pro Speakers", true }, { "Built-in Audio Analog Stereo", true }, { "Scarlett 2i2", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.device);
        auto manager = tuvo::test::makeFakeDeviceManager (c.device);
        ASSERT_NE (manager->getCurrentAudioDevice(), nullptr);

        tuvo::test::EditorOptions options;
        options.deviceManager = manager.get();
        EditorFixture f (options);
        auto& subtitle = A::subtitleLabel (f.ed());

        // Up to tick 29 the subtitle keeps its muted colour. The headphone check runs on the 30th
        // tick.
        f.tick (29);
        EXPECT_EQ (subtitle.findColour (juce::Label::textColourId), colour::textMuted);
        f.tick();
        // The first two device names are expected to warn and the third is not. The test compares
        // against c.warns for each case.
        EXPECT_EQ (subtitle.getText().startsWith ("Use headphones"), c.warns);
        EXPECT_EQ (subtitle.findColour (juce::Label::textColourId), c.warns ? colour::amber : colour::textMuted);
    }

    // Hosted as a plug-in the warning is never given.
    auto manager = tuvo::test::makeFakeDeviceManager ("MacBook Pro Speakers");
    auto hosted = tuvo::test::optionsFor (false);
    hosted.deviceManager = manager.get();
    EditorFixture f (hosted);
    // Ninety ticks span three 30-tick checks, and with optionsFor(false) none of them may show the
    // warning.
    f.tick (90);
    EXPECT_FALSE (A::subtitleLabel (f.ed()).getText().startsWith ("Use headphones"));
}
} // namespace
