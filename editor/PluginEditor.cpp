/*
 * Builds the window's parts in the constructor, points their callbacks back at its own methods,
 * then drives them all from a 33 ms timer. Each tick takes one reading of the processor's status
 * and hands it to the chips, cards, status bar, mix row and panels. It then runs the follow-up
 * steps: learned mappings, the first-run panel, takes, the speaker check and the update flag. The
 * typing state (enabled flag, octave, held notes) is shared by setTyping, keyPressed,
 * keyStateChanged and the focus callbacks, and each path that could miss a key release calls
 * releaseTypingNotes. UI preferences are read once at construction and written back when typing is
 * switched or the first run is handled.
 */
#include "PluginEditor.h"

#include "Layout.h"
#include "WindowEvents.h"
#include "footer/UpdateCheckPolicy.h"
#include "panels/HostGuides.h"
#include "status/StatusText.h"
#include "theme/ControlStyle.h"
#include "theme/Theme.h"

#include "editor/platform/DesktopLaunch.h"
#include "engine/Parameters.h"
#include "engine/platform/UiPrefs.h"

namespace
{
namespace layout = tuvo::ui::layout;

// At 33 ms per tick the timer runs about 30 times a second.
constexpr int tickMs = 33;
// 30 ticks of 33 ms make about 990 ms, so the speaker check runs roughly once a second.
constexpr int speakerCheckEvery = 30; // ticks
} // namespace

//==============================================================================
ChordwellPluginAudioProcessorEditor::ChordwellPluginAudioProcessorEditor (ChordwellPluginAudioProcessor& p)
    : ChordwellPluginAudioProcessorEditor (p, tuvo::ui::EditorEnvironment::detect (p))
{
}

// Members are built in the order the class declares them, not the order written here. panels and
// takes take references to setupButton, statusBar and header, which are declared before them and
// so already exist. lastLearnRevision starts at the engine's current revision, so the first tick
// refreshes the mappings only if something changed since.
ChordwellPluginAudioProcessorEditor::ChordwellPluginAudioProcessorEditor (ChordwellPluginAudioProcessor& p,
                                                                          tuvo::ui::EditorEnvironment env)
    : juce::AudioProcessorEditor (p),
      keyIsDown ([] (juce::juce_wchar c) { return juce::KeyPress::isKeyCurrentlyDown ((int) c); }),
      chordwellProcessor (p),
      environment (std::move (env)),
      reader (p.getStatus(), p.apvts, p.getLearnEngine()),
      header (environment.standalone),
      mixRow (p.apvts, *this),
      harmonyMode (p.apvts),
      footer (tuvo::UpdateChecker::isBuiltIn()),
      panels ({ *this, setupButton, statusBar, [this] (bool covered) { coverCards (covered); },
                [this] (std::optional<tuvo::ui::Daw> daw) { openSetupGuides (daw); },
                [this]() -> const tuvo::ui::StatusSnapshot& { return status; } },
              p, environment),
      takes (p.getTakeRecorder(),
             { header, [this] (const juce::String& text) { showNotice (text); },
               [this] { return status.audioInput.has_value(); },
               [this] { return chordwellProcessor.getSampleRate(); },
               [this] { return chordwellProcessor.getTotalNumOutputChannels(); } }),
      lastLearnRevision (p.getLearnEngine().getRevision())
{
    // The header shows the input's note: the processor tracks it while this window lives.
    p.setInputNoteShown (true);

    tooltipWindow.setComponentID ("tooltips");
    // The tip's rounded corners show the window behind, and a click where the tip is
    // reaches the control under it.
    tooltipWindow.setOpaque (false);
    tooltipWindow.setInterceptsMouseClicks (false, false);

    // Rec toggles take recording. Setup guides open at the chapter for the detected workstation,
    // or at "before you start" when none was detected.
    header.onRec = [this] { takes.toggle(); };
    header.onSetupGuides = [this] { openSetupGuides (environment.daw); };
    addAndMakeVisible (header);

    for (size_t i = 0; i < chips.size(); ++i)
    {
        // Index 0 is MIDI, 1 is audio and 2 is harmony, the same order showChips fills them in;
        // this list must stay as long as chips.
        chips[i].setComponentID (std::array { "midiChip", "audioChip", "harmonyChip" }[i]);
        addAndMakeVisible (chips[i]);
    }
    // status is still default-constructed here, so the chips show that empty snapshot until tick()
    // stores a real reading.
    showChips (false); // what nothing read yet says, until the first tick

    // In the app the button opens the audio device settings; in a host it opens the onboarding
    // panel.
    if (isStandalone())
    {
        setupButton.setButtonText ("Audio & MIDI");
        tuvo::ui::styleButton (setupButton, "setup", tuvo::ButtonStyle::standard,
                               "Choose your audio interface, input, outputs, MIDI devices and buffer size",
                               [this] { panels.toggleAudioSettings(); });
    }
    else
    {
        tuvo::ui::styleButton (setupButton, "setup", tuvo::ButtonStyle::standard,
#if JUCE_MAC
                               "Step-by-step setup for Ableton Live and Logic Pro, with a live check of MIDI and audio",
#else
            "Step-by-step setup for Ardour, Reaper, Bitwig Studio, Carla or any LV2/VST3 host, with a "
            "live check of MIDI and audio",
#endif
                               [this] { panels.toggleOnboarding(); });
    }
    addAndMakeVisible (setupButton);

    // Each card is bound by its voice index to that voice's interval and mute parameters before it
    // is shown.
    for (int v = 0; v < tuvo::params::numVoices; ++v)
    {
        auto& card = cards[(size_t) v];
        card = std::make_unique<tuvo::ui::VoiceCard> (v);
        card->attach (p.apvts);
        addAndMakeVisible (*card);
    }

    // The status bar's buttons switch typing, arm or disarm chord learning, show the mappings
    // panel, or ask before resetting learned mappings.
    statusBar.onKeys = [this] { setTyping (! typingEnabled); };
    statusBar.onLearn = [this] { chordwellProcessor.getLearnEngine().toggleArmed(); };
    statusBar.onMaps = [this] { panels.toggleMappings(); };
    statusBar.onReset = [this] { panels.askToResetLearnedMappings(); };
    addAndMakeVisible (statusBar);
    addAndMakeVisible (mixRow);
    addAndMakeVisible (harmonyMode); // over the mix row's free middle

    footer.onUpdate = [this] { openDownloadPage(); };
    footer.onUpdateCheckSwitched = [this] { switchUpdateCheck(); };
    // The footer shows the stored switch state only when an update checker is built in; otherwise
    // setUpdateCheck is never called here.
    if (tuvo::UpdateChecker::isBuiltIn())
        setUpdateCheck (tuvo::ui::updates::isOn());
    addAndMakeVisible (footer);

    // After every part is in: they all take this look (the dry/wet slider's value box is
    // made again by it).
    setLookAndFeel (&lookAndFeel);
    setSize (layout::editorWidth, layout::editorHeight);
    // A fixed size: no wrapper or window may stretch the editor.
    setResizeLimits (layout::editorWidth, layout::editorHeight, layout::editorWidth, layout::editorHeight);
    // Needed so keyPressed and keyStateChanged reach the editor at all.
    setWantsKeyboardFocus (true);

    // A check is triggered only when claimDailyCheck grants it, so opening many windows does not
    // start many checks.
    if (tuvo::ui::updates::claimDailyCheck())
        chordwellProcessor.getUpdateChecker().triggerCheck();

    // When the preferences cannot be opened, typing stays off and firstRunPending stays false, so
    // no first-run panel appears.
    if (auto prefs = tuvo::ui::openUiPrefs())
    {
        typingEnabled = prefs->getBoolValue (tuvo::ui::prefs::musicalTyping, false);
        // The first run is pending while the matching "done" flag is unset: standaloneAudioDone in
        // the app, onboardingDone in a host.
        firstRunPending = ! prefs->getBoolValue (isStandalone() ? tuvo::ui::prefs::standaloneAudioDone
                                                                : tuvo::ui::prefs::onboardingDone,
                                                 false);
    }

    // Applies the loaded state: it updates the status bar and writes the preference back. It
    // cannot grab focus yet, because the window is not showing.
    setTyping (typingEnabled);
    resized();
    // The timer starts last, so no tick meets a half-built editor.
    startTimer (tickMs);
}

ChordwellPluginAudioProcessorEditor::~ChordwellPluginAudioProcessorEditor()
{
    // Stops input-note tracking and releases any typed notes so none stay down in the processor's
    // keyboard state after the window closes.
    chordwellProcessor.setInputNoteShown (false);
    releaseTypingNotes();
    // Detaches the look-and-feel before the lookAndFeel member is destroyed, so no component is
    // left pointing at it.
    setLookAndFeel (nullptr);
}

//==============================================================================
void ChordwellPluginAudioProcessorEditor::resized()
{
    // Every layout function takes the editor width; the chips and the setup button also need to
    // know whether this is the app.
    const int W = getWidth();
    const bool standalone = isStandalone();

    header.setBounds (layout::header (W));
    for (int i = 0; i < (int) chips.size(); ++i)
        chips[(size_t) i].setBounds (layout::chip (W, standalone, i));
    setupButton.setBounds (layout::setupButton (W, standalone));
    for (int i = 0; i < tuvo::params::numVoices; ++i)
        cards[(size_t) i]->setBounds (layout::cardArea (W, i));
    statusBar.setBounds (layout::statusBar (W));
    mixRow.setBounds (layout::mixRow (W));
    harmonyMode.setBounds (layout::harmonyMode (W));
    footer.setBounds (layout::footer (W));

    // The panels are laid out after the parts they cover.
    panels.layOut();
}

void ChordwellPluginAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (tuvo::theme::colour::bg);
}

//==============================================================================
void ChordwellPluginAudioProcessorEditor::tick()
{
    // The device state (hosted, none, running or stopped) lets the reader tell a stopped app
    // device from a host.
    const auto reading = reader.read (deviceState());

    // The chips' texts are made only when what they show changed.
    if (reading.snapshot != status || reading.midiPulse != shownMidiPulse)
    {
        status = reading.snapshot;
        shownMidiPulse = reading.midiPulse;
        showChips (shownMidiPulse);
    }

    // Cards are indexed by voice, so reading.voices holds one entry per card in the same order.
    for (size_t v = 0; v < cards.size(); ++v)
        cards[v]->update (reading.voices[v]);
    statusBar.update (reading, typingEnabled, typingOctave, tapgridControllerOverridden());
    mixRow.update (reading.inputLevel, reading.outputLevel);
    harmonyMode.update();
    panels.showStatus (status);

    // The follow-ups run after every part has its reading, so they act on what the window already
    // shows.
    followLearning (reading);
    followFirstRun();
    // Only the app records takes; TakeControl is told whether the audio device is running.
    if (isStandalone())
        takes.follow (reading.running);
    followSpeakers();
    footer.showUpdateAvailable (chordwellProcessor.getUpdateChecker().isUpdateAvailable());

    // Clicks and keys the window system has delivered but JUCE has not yet seen. Last,
    // so that what they do (a panel closed, say) never meets a tick half done.
    tuvo::ui::dispatchQueuedWindowEvents();
}

// Builds the chip texts from the stored status, so tick() must store the new snapshot before
// calling this.
void ChordwellPluginAudioProcessorEditor::showChips (bool midiPulse)
{
    const bool standalone = isStandalone();
    chips[0].show (tuvo::ui::midiChip (status, midiPulse, standalone));
    chips[1].show (tuvo::ui::audioChip (status, standalone));
    chips[2].show (tuvo::ui::harmonyChip (status, standalone));
}

void ChordwellPluginAudioProcessorEditor::followLearning (const tuvo::ui::StatusReading& reading)
{
    // A chord learned, or the list changed (here, in another instance, in the file).
    const int revision = chordwellProcessor.getLearnEngine().getRevision();
    // Refreshes when this reading reports a learned chord or the revision moved (last seen 5, now
    // 6). The stored revision is updated either way.
    if (reading.mappingLearned || revision != lastLearnRevision)
        panels.refreshMappings();
    lastLearnRevision = revision;

    // The processor's mapping store keeps the shared file in step; when it cannot store
    // learned chords, the player hears it once (for each new reason), not on every tick.
    if (const auto& problem = chordwellProcessor.getMappingStoreProblem(); problem != shownStoreProblem)
    {
        shownStoreProblem = problem;
        // An empty problem clears the stored one without a notice, so the same problem is
        // announced again if it returns later.
        if (problem.isNotEmpty())
            showNotice ("Learned chords can't be saved: " + problem);
    }
}

// Does its work at most once per editor: the flag is cleared on the first tick that finds it set.
void ChordwellPluginAudioProcessorEditor::followFirstRun()
{
    if (! firstRunPending)
        return;

    firstRunPending = false;

    if (isStandalone())
    {
        // The app marks its audio setup done as soon as the panel is opened. The hosted branch
        // writes no flag here.
        if (auto prefs = tuvo::ui::openUiPrefs())
            prefs->setValue (tuvo::ui::prefs::standaloneAudioDone, true);
        panels.toggleAudioSettings();
    }
    else if (! panels.isOnboardingOpen() && ! panels.isMappingsOpen())
    {
        panels.openOnboarding();
    }
}

void ChordwellPluginAudioProcessorEditor::followSpeakers()
{
    // In a host this returns before the counter moves. In the app the device is read on every 30th
    // tick only.
    if (! isStandalone() || ++speakerCheckTicks < speakerCheckEvery)
        return;

    speakerCheckTicks = 0;
    bool speakers = false;

    // deviceManager is an optional callable: it is checked before it is called, and any missing
    // link leaves speakers false.
    if (environment.deviceManager)
        if (auto* manager = environment.deviceManager())
            if (auto* device = manager->getCurrentAudioDevice())
                speakers = tuvo::ui::isSpeakerOutput (device->getName());

    // The header is told only when the answer changes, not on every check.
    if (speakers != speakersDetected)
    {
        speakersDetected = speakers;
        header.showSpeakerWarning (speakers);
    }
}

bool ChordwellPluginAudioProcessorEditor::tapgridControllerOverridden() const
{
    // True when a learned mapping triggers on a control change numbered firstController to
    // lastController; the status bar is told so on each tick.
    return chordwellProcessor.getLearnEngine().hasControlChangeTrigger (tuvo::voices::firstController, tuvo::voices::lastController);
}

tuvo::ui::DeviceState ChordwellPluginAudioProcessorEditor::deviceState() const
{
    // Anything other than the app with a device manager counts as hosted.
    auto* manager = isStandalone() && environment.deviceManager ? environment.deviceManager() : nullptr;
    if (manager == nullptr)
        return tuvo::ui::DeviceState::hosted;

    auto* device = manager->getCurrentAudioDevice();
    if (device == nullptr)
        return tuvo::ui::DeviceState::none;

    // Running needs the device both open and playing; an open device that is not playing counts as
    // stopped.
    return device->isOpen() && device->isPlaying() ? tuvo::ui::DeviceState::running : tuvo::ui::DeviceState::stopped;
}

//==============================================================================
void ChordwellPluginAudioProcessorEditor::showNotice (const juce::String& text)
{
    statusBar.showNotice (text);
}

void ChordwellPluginAudioProcessorEditor::switchUpdateCheck()
{
    // Flips the stored preference, then shows the new state in the footer.
    setUpdateCheck (! tuvo::ui::updates::isOn());
    // Switched on: the check it was spared runs now (once a day still).
    if (tuvo::ui::updates::claimDailyCheck())
        chordwellProcessor.getUpdateChecker().triggerCheck();
}

void ChordwellPluginAudioProcessorEditor::setUpdateCheck (bool on)
{
    tuvo::ui::updates::setOn (on);
    footer.showUpdateCheck (on);
}

void ChordwellPluginAudioProcessorEditor::openDownloadPage()
{
    const auto address = chordwellProcessor.getUpdateChecker().getDownloadUrl();
    // An empty address does nothing. If no browser opens, the notice shows the address so it can
    // be copied.
    if (address.isNotEmpty() && ! tuvo::platform::openInBrowser (address))
        showNotice ("Couldn't open your browser. Download: " + address);
}

//==============================================================================
void ChordwellPluginAudioProcessorEditor::openSetupGuides (std::optional<tuvo::ui::Daw> daw)
{
    // With no workstation the URL ends in "/pages/setup#before-you-start". The failure notice
    // shows the page without its anchor.
    const auto page = chordwellProcessor.getUpdateChecker().getEndpoints().websiteBase + "/pages/setup";
    const auto anchor = daw.has_value() ? tuvo::ui::guideAnchor (*daw) : juce::String ("before-you-start");

    if (! tuvo::platform::openInBrowser (page + "#" + anchor))
        showNotice ("Couldn't open your browser. Setup guides: " + page);
}

void ChordwellPluginAudioProcessorEditor::coverCards (bool covered)
{
    // Called by the panel switcher when a panel starts or stops covering the cards.
    for (auto& card : cards)
        card->setCovered (covered);
}

//==============================================================================
void ChordwellPluginAudioProcessorEditor::setTyping (bool on)
{
    // Turning typing off first releases held notes, so no note stays down once the keys stop being
    // read.
    if (! on)
        releaseTypingNotes();

    statusBar.showTyping (on);
    typingEnabled = on;

    // The preference is written on every call, including the one from the constructor.
    if (auto prefs = tuvo::ui::openUiPrefs())
        prefs->setValue (tuvo::ui::prefs::musicalTyping, on);

    // (A window not on screen yet gets the keyboard when it is shown.)
    if (on && isShowing())
        grabKeyboardFocus();
}

void ChordwellPluginAudioProcessorEditor::focusLost (FocusChangeType)
{
    // A key released in another window is never seen here: its note stops now.
    releaseTypingNotes();
}

void ChordwellPluginAudioProcessorEditor::focusOfChildComponentChanged (FocusChangeType)
{
    // hasKeyboardFocus(true) also counts child components, so moving focus between the editor's
    // own controls keeps the notes.
    if (! hasKeyboardFocus (true))
        releaseTypingNotes();
}

void ChordwellPluginAudioProcessorEditor::releaseTypingNotes()
{
    tuvo::ui::typing::releaseAll (heldTypingNotes, chordwellProcessor.keyboardState);
}

static bool textFieldHasFocus()
{
    // While a text field has focus, typed letters go to it and play no notes.
    return dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr;
}

// Letter keys mapped to a slot are only consumed here; keyStateChanged is what sounds and releases
// them. z and x change the octave, and Escape steps back one level at a time.
bool ChordwellPluginAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();

    if (typingEnabled && ! textFieldHasFocus() && ! modifiers.isCtrlDown() && ! modifiers.isAltDown()
        && ! modifiers.isCommandDown())
    {
        // Lower-cased so that a shifted letter plays the same slot as the plain one.
        const auto c = juce::CharacterFunctions::toLowerCase (key.getTextCharacter());

        if (c == 'z' || c == 'x')
        {
            const int octave = tuvo::ui::typing::octaveAfter (c, typingOctave);
            if (octave != typingOctave)
            {
                // Held notes are released before the octave changes so that none stays down at the
                // old pitch; a key at the octave limit changes nothing.
                releaseTypingNotes();
                typingOctave = octave;
            }
            return true;
        }

        if (tuvo::ui::typing::slotOf (c) >= 0)
            return true;
    }

    // Escape with any modifier is left to others. Otherwise it closes the prompt, or else disarms
    // learning, or else closes the top panel and returns whether one closed.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! modifiers.isAnyModifierKeyDown())
    {
        auto& learnEngine = chordwellProcessor.getLearnEngine();

        if (panels.isPromptOpen())
            panels.closePrompt();
        else if (learnEngine.isArmed())
            learnEngine.setArmed (false);
        else
            return panels.closeTopPanel();

        return true;
    }

    return false;
}

bool ChordwellPluginAudioProcessorEditor::keyStateChanged (bool)
{
    // Command-held keys are shortcuts and play nothing. Ctrl and Alt are not checked here.
    if (! typingEnabled || textFieldHasFocus() || juce::ModifierKeys::currentModifiers.isCommandDown())
        return false;

    // scanKeys compares every slot's key through keyIsDown with the held notes and updates the
    // keyboard state. Its result is returned as whether the key change was used.
    return tuvo::ui::typing::scanKeys (heldTypingNotes, typingOctave, keyIsDown, chordwellProcessor.keyboardState);
}
