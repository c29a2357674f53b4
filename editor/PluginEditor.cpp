#include "PluginEditor.h"

#include "Layout.h"
#include "WindowEvents.h"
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

constexpr int tickMs = 33;
constexpr int speakerCheckEvery = 30; // ticks
constexpr juce::int64 dayMs = 24 * 60 * 60 * 1000;

/** Whether the player lets Chordwell ask for updates (the switch in the footer). */
bool updateCheckIsOn()
{
    auto prefs = tuvo::ui::openUiPrefs();
    return prefs == nullptr || prefs->getBoolValue (tuvo::ui::prefs::checkForUpdates, true);
}

/** At most one update check a day for the user, whichever instance or run asks (the
    time of the last one is kept in the preferences that they all share), and none at
    all while the player switched it off. */
bool claimDailyUpdateCheck()
{
    auto prefs = tuvo::ui::openUiPrefs();
    if (prefs == nullptr)
        return true;

    if (! prefs->getBoolValue (tuvo::ui::prefs::checkForUpdates, true))
        return false;

    const auto now = juce::Time::currentTimeMillis();
    const auto last = prefs->getValue (tuvo::ui::prefs::lastUpdateCheck).getLargeIntValue();

    // A clock set back makes the last check lie in the future: it does not count.
    if (last > 0 && last <= now && now - last < dayMs)
        return false;

    prefs->setValue (tuvo::ui::prefs::lastUpdateCheck, juce::String (now));
    return true;
}
} // namespace

//==============================================================================
ChordwellPluginAudioProcessorEditor::ChordwellPluginAudioProcessorEditor (ChordwellPluginAudioProcessor& p)
    : ChordwellPluginAudioProcessorEditor (p, tuvo::ui::EditorEnvironment::detect (p))
{
}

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
      lastLearnRevision (p.getLearnEngine().getRevision())
{
    // The header shows the input's note: the processor tracks it while this window lives.
    p.setInputNoteShown (true);

    tooltipWindow.setComponentID ("tooltips");
    // The tip's rounded corners show the window behind, and a click where the tip is
    // reaches the control under it.
    tooltipWindow.setOpaque (false);
    tooltipWindow.setInterceptsMouseClicks (false, false);

    header.onRec = [this] { toggleRecording(); };
    header.onSetupGuides = [this] { openSetupGuides (environment.daw); };
    addAndMakeVisible (header);

    for (size_t i = 0; i < chips.size(); ++i)
    {
        chips[i].setComponentID (std::array { "midiChip", "audioChip", "harmonyChip" }[i]);
        addAndMakeVisible (chips[i]);
    }
    showChips (false); // what nothing read yet says, until the first tick

    if (isStandalone())
    {
        setupButton.setButtonText ("Audio & MIDI");
        tuvo::ui::styleButton (setupButton, "setup", tuvo::ButtonStyle::standard,
                               "Choose your audio interface, input, outputs, MIDI devices and buffer size",
                               [this] { showAudioSettings(); });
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
                               [this] { if (onboardingPanel.isOpen()) closeOnboarding(); else openOnboarding(); });
    }
    addAndMakeVisible (setupButton);

    for (int v = 0; v < tuvo::params::numVoices; ++v)
    {
        auto& card = cards[(size_t) v];
        card = std::make_unique<tuvo::ui::VoiceCard> (v);
        card->attach (p.apvts);
        addAndMakeVisible (*card);
    }

    statusBar.onKeys = [this] { setTyping (! typingEnabled); };
    statusBar.onLearn = [this] { chordwellProcessor.getLearnEngine().toggleArmed(); };
    statusBar.onMaps = [this] { toggleMappingsPanel(); };
    statusBar.onReset = [this] { askToResetLearnedMappings(); };
    addAndMakeVisible (statusBar);
    addAndMakeVisible (mixRow);
    addAndMakeVisible (harmonyMode); // over the mix row's free middle

    footer.onUpdate = [this] { openDownloadPage(); };
    footer.onUpdateCheckSwitched = [this] { switchUpdateCheck(); };
    if (tuvo::UpdateChecker::isBuiltIn())
        setUpdateCheck (updateCheckIsOn());
    addAndMakeVisible (footer);

    // After every part is in: they all take this look (the dry/wet slider's value box is
    // made again by it).
    setLookAndFeel (&lookAndFeel);
    setSize (layout::editorWidth, layout::editorHeight);
    // A fixed size: no wrapper or window may stretch the editor.
    setResizeLimits (layout::editorWidth, layout::editorHeight, layout::editorWidth, layout::editorHeight);
    setWantsKeyboardFocus (true);

    if (claimDailyUpdateCheck())
        chordwellProcessor.getUpdateChecker().triggerCheck();

    if (auto prefs = tuvo::ui::openUiPrefs())
    {
        typingEnabled = prefs->getBoolValue (tuvo::ui::prefs::musicalTyping, false);
        firstRunPending = ! prefs->getBoolValue (isStandalone() ? tuvo::ui::prefs::standaloneAudioDone
                                                                : tuvo::ui::prefs::onboardingDone,
                                                 false);
    }

    setTyping (typingEnabled);
    resized();
    startTimer (tickMs);
}

ChordwellPluginAudioProcessorEditor::~ChordwellPluginAudioProcessorEditor()
{
    chordwellProcessor.setInputNoteShown (false);
    releaseTypingNotes();
    confirmPrompt.reset();
    onboardingPanel.closeNow();
    mappingsPanel.closeNow();
    audioMidiPanel.closeNow();
    setLookAndFeel (nullptr);
}

//==============================================================================
void ChordwellPluginAudioProcessorEditor::resized()
{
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

    mappingsPanel.layOut();
    onboardingPanel.layOut();
    audioMidiPanel.layOut();
    if (confirmPrompt != nullptr)
        confirmPrompt->setBounds (getLocalBounds());
}

void ChordwellPluginAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (tuvo::theme::colour::bg);
}

//==============================================================================
void ChordwellPluginAudioProcessorEditor::tick()
{
    const auto reading = reader.read (deviceState());

    // The chips' texts are made only when what they show changed.
    if (reading.snapshot != status || reading.midiPulse != shownMidiPulse)
    {
        status = reading.snapshot;
        shownMidiPulse = reading.midiPulse;
        showChips (shownMidiPulse);
    }

    for (size_t v = 0; v < cards.size(); ++v)
        cards[v]->update (reading.voices[v]);
    statusBar.update (reading, typingEnabled, typingOctave, tapgridControllerOverridden());
    mixRow.update (reading.inputLevel, reading.outputLevel);
    harmonyMode.update();
    if (onboardingPanel.isOpen())
        onboardingPanel->setStatus (status);

    followLearning (reading);
    followFirstRun();
    followTake (reading.running);
    followSpeakers();
    footer.showUpdateAvailable (chordwellProcessor.getUpdateChecker().isUpdateAvailable());

    // Clicks and keys the window system has delivered but JUCE has not yet seen. Last,
    // so that what they do (a panel closed, say) never meets a tick half done.
    tuvo::ui::dispatchQueuedWindowEvents();
}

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
    if ((reading.mappingLearned || revision != lastLearnRevision) && mappingsPanel.isOpen())
        mappingsPanel->refresh();
    lastLearnRevision = revision;

    // The processor's mapping store keeps the shared file in step; when it cannot store
    // learned chords, the player hears it once (for each new reason), not on every tick.
    if (const auto& problem = chordwellProcessor.getMappingStoreProblem(); problem != shownStoreProblem)
    {
        shownStoreProblem = problem;
        if (problem.isNotEmpty())
            showNotice ("Learned chords can't be saved: " + problem);
    }
}

void ChordwellPluginAudioProcessorEditor::followFirstRun()
{
    if (! firstRunPending)
        return;

    firstRunPending = false;

    if (isStandalone())
    {
        if (auto prefs = tuvo::ui::openUiPrefs())
            prefs->setValue (tuvo::ui::prefs::standaloneAudioDone, true);
        showAudioSettings();
    }
    else if (! onboardingPanel.isOpen() && ! mappingsPanel.isOpen())
    {
        openOnboarding();
    }
}

void ChordwellPluginAudioProcessorEditor::followTake (bool running)
{
    // A take that can go on no longer (its file cannot be written, the device stopped)
    // is stopped, keeping what it holds, and says why.
    auto& recorder = chordwellProcessor.getTakeRecorder();
    if (! isStandalone() || ! recorder.isRecording())
        return;

    if (recorder.hasWriteFailed() || ! running)
        stopRecording();
    else
        showRecButton();
}

void ChordwellPluginAudioProcessorEditor::followSpeakers()
{
    if (! isStandalone() || ++speakerCheckTicks < speakerCheckEvery)
        return;

    speakerCheckTicks = 0;
    bool speakers = false;

    if (environment.deviceManager)
        if (auto* manager = environment.deviceManager())
            if (auto* device = manager->getCurrentAudioDevice())
                speakers = tuvo::ui::isSpeakerOutput (device->getName());

    if (speakers != speakersDetected)
    {
        speakersDetected = speakers;
        header.showSpeakerWarning (speakers);
    }
}

bool ChordwellPluginAudioProcessorEditor::tapgridControllerOverridden() const
{
    return chordwellProcessor.getLearnEngine().hasControlChangeTrigger (11, 14);
}

tuvo::ui::DeviceState ChordwellPluginAudioProcessorEditor::deviceState() const
{
    auto* manager = isStandalone() && environment.deviceManager ? environment.deviceManager() : nullptr;
    if (manager == nullptr)
        return tuvo::ui::DeviceState::hosted;

    auto* device = manager->getCurrentAudioDevice();
    if (device == nullptr)
        return tuvo::ui::DeviceState::none;

    return device->isOpen() && device->isPlaying() ? tuvo::ui::DeviceState::running : tuvo::ui::DeviceState::stopped;
}

void ChordwellPluginAudioProcessorEditor::afterThisEvent (std::function<void()> action)
{
    // A panel's own button may be what asks for it to close: the panel goes once that
    // click is over, and not at all if the editor went first.
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<ChordwellPluginAudioProcessorEditor> (this),
                                      action = std::move (action)] {
        if (safeThis != nullptr)
            action();
    });
}

//==============================================================================
void ChordwellPluginAudioProcessorEditor::showRecButton()
{
    auto& recorder = chordwellProcessor.getTakeRecorder();
    const bool recording = recorder.isRecording();
    header.showRecording (recording, recording ? recorder.getElapsedSeconds() : 0);
}

void ChordwellPluginAudioProcessorEditor::toggleRecording()
{
    auto& recorder = chordwellProcessor.getTakeRecorder();

    if (recorder.isRecording())
    {
        stopRecording();
        return;
    }

    // Recording needs sound coming: without a running device a take would stay empty.
    if (! status.audioInput.has_value())
    {
        showNotice ("Couldn't start recording. Check the audio device is running.");
        return;
    }

    if (recorder.startTake (chordwellProcessor.getSampleRate(), juce::jmax (1, chordwellProcessor.getTotalNumOutputChannels())) == juce::File())
    {
        if (recorder.getStartProblem() == tuvo::TakeRecorder::StartProblem::folderProblem)
            showNotice ("Couldn't start recording in " + recorder.getStartProblemDetail());
        else
            showNotice ("Couldn't start recording. Check the audio device is running.");
    }

    showRecButton();
}

void ChordwellPluginAudioProcessorEditor::stopRecording()
{
    auto& recorder = chordwellProcessor.getTakeRecorder();
    const bool deviceGone = ! recorder.hasWriteFailed() && ! status.audioInput.has_value();
    const double seconds = (double) recorder.getSamplesWritten() / juce::jmax (1.0, chordwellProcessor.getSampleRate());
    const juce::File take (recorder.stopTake());
    const auto& stopped = recorder.getLastStop();

    if (stopped.writeFailed)
        showNotice (tuvo::ui::takeStoppedText (stopped.failure == "No space left on device", stopped.failure, stopped.seconds));
    else if (deviceGone && take.existsAsFile())
        showNotice ("The audio device stopped: take stopped at " + tuvo::ui::takeTimeText (seconds));
    else if (take.existsAsFile())
    {
        tuvo::platform::revealInFileManager (take);
        showNotice ("Saved: Music > Chordwell > " + take.getFileName());
    }

    showRecButton();
}

void ChordwellPluginAudioProcessorEditor::showNotice (const juce::String& text)
{
    statusBar.showNotice (text);
}

void ChordwellPluginAudioProcessorEditor::switchUpdateCheck()
{
    setUpdateCheck (! updateCheckIsOn());
    // Switched on: the check it was spared runs now (once a day still).
    if (claimDailyUpdateCheck())
        chordwellProcessor.getUpdateChecker().triggerCheck();
}

void ChordwellPluginAudioProcessorEditor::setUpdateCheck (bool on)
{
    if (auto prefs = tuvo::ui::openUiPrefs())
        prefs->setValue (tuvo::ui::prefs::checkForUpdates, on);

    footer.showUpdateCheck (on);
}

void ChordwellPluginAudioProcessorEditor::openDownloadPage()
{
    const auto address = chordwellProcessor.getUpdateChecker().getDownloadUrl();
    if (address.isNotEmpty() && ! tuvo::platform::openInBrowser (address))
        showNotice ("Couldn't open your browser. Download: " + address);
}

//==============================================================================
void ChordwellPluginAudioProcessorEditor::openSetupGuides (std::optional<tuvo::ui::Daw> daw)
{
    const auto page = chordwellProcessor.getUpdateChecker().getEndpoints().websiteBase + "/pages/setup";
    const auto anchor = daw.has_value() ? tuvo::ui::guideAnchor (*daw) : juce::String ("before-you-start");

    if (! tuvo::platform::openInBrowser (page + "#" + anchor))
        showNotice ("Couldn't open your browser. Setup guides: " + page);
}

void ChordwellPluginAudioProcessorEditor::openOnboarding()
{
    if (onboardingPanel.isOpen())
        return;

    if (mappingsPanel.isOpen())
        closeMappingsPanel();

    onboardingPanel.open (environment.daw, environment.hostName);
    onboardingPanel->onDone = [this] { closeOnboarding(); };
    onboardingPanel->onOpenGuides = [this] (tuvo::ui::Daw daw) { openSetupGuides (daw); };
    onboardingPanel->setStatus (status);
    tuvo::ui::setButtonText (setupButton, "Back");
    coverCards();
}

void ChordwellPluginAudioProcessorEditor::closeOnboarding()
{
    if (auto prefs = tuvo::ui::openUiPrefs())
        prefs->setValue (tuvo::ui::prefs::onboardingDone, true);

    onboardingPanel.closeAfterThisEvent ([this] {
        tuvo::ui::setButtonText (setupButton, "Setup");
        coverCards();
    });
}

void ChordwellPluginAudioProcessorEditor::showAudioSettings()
{
    if (audioMidiPanel.isOpen())
    {
        closeAudioSettings();
        return;
    }

    auto* manager = environment.deviceManager ? environment.deviceManager() : nullptr;
    if (manager == nullptr)
        return;

    if (onboardingPanel.isOpen())
        closeOnboarding();
    if (mappingsPanel.isOpen())
        closeMappingsPanel();

    audioMidiPanel.open (*manager);
    audioMidiPanel->listAppMidiInputs = environment.appMidiInputs;
    audioMidiPanel->enableAppMidiInput = environment.enableAppMidiInput;
    audioMidiPanel->rebuildMidiToggles();
    audioMidiPanel->resized();
    audioMidiPanel->onClose = [this] { closeAudioSettings(); };
    audioMidiPanel->onDeviceStateChanged = [this] {
        if (environment.saveDeviceState)
            environment.saveDeviceState();
    };
    tuvo::ui::setButtonText (setupButton, "Back");
    coverCards();
}

void ChordwellPluginAudioProcessorEditor::closeAudioSettings()
{
    audioMidiPanel.closeAfterThisEvent ([this] {
        tuvo::ui::setButtonText (setupButton, "Audio & MIDI");
        coverCards();
    });
}

void ChordwellPluginAudioProcessorEditor::toggleMappingsPanel()
{
    if (mappingsPanel.isOpen())
    {
        closeMappingsPanel();
        return;
    }

    if (onboardingPanel.isOpen())
        closeOnboarding();

    mappingsPanel.open (chordwellProcessor);
    mappingsPanel->onClose = [this] { closeMappingsPanel(); };
    mappingsPanel->onDeleteAll = [this] { askToResetLearnedMappings(); };
    mappingsPanel->refresh();
    statusBar.showMapsOpen (true);
    coverCards();
}

void ChordwellPluginAudioProcessorEditor::closeMappingsPanel()
{
    mappingsPanel.closeAfterThisEvent ([this] {
        statusBar.showMapsOpen (false);
        coverCards();
    });
}

bool ChordwellPluginAudioProcessorEditor::anyPanelOpen() const noexcept
{
    return mappingsPanel.isOpen() || onboardingPanel.isOpen() || audioMidiPanel.isOpen();
}

void ChordwellPluginAudioProcessorEditor::coverCards()
{
    for (auto& card : cards)
        card->setCovered (anyPanelOpen());
}

void ChordwellPluginAudioProcessorEditor::askToResetLearnedMappings()
{
    const int count = (int) chordwellProcessor.getLearnEngine().getMappings().size();

    if (count == 0)
    {
        resetLearnedMappings();
        return;
    }

    if (confirmPrompt != nullptr)
        return;

    confirmPrompt = std::make_unique<tuvo::ui::ConfirmPrompt> (
        tuvo::ui::deleteAllChordsQuestion (count),
        "They go from every Chordwell that shares your chord list.\nThis can't be undone.",
        "Delete");
    confirmPrompt->onCancel = [this] { closeConfirmPrompt(); };
    confirmPrompt->onConfirm = [this] {
        resetLearnedMappings();
        closeConfirmPrompt();
    };
    addAndMakeVisible (*confirmPrompt);
    confirmPrompt->setBounds (getLocalBounds());
    if (isShowing())
        confirmPrompt->grabKeyboardFocus();
}

void ChordwellPluginAudioProcessorEditor::closeConfirmPrompt()
{
    afterThisEvent ([this] {
        confirmPrompt.reset();
        if (isShowing())
            grabKeyboardFocus();
    });
}

void ChordwellPluginAudioProcessorEditor::resetLearnedMappings()
{
    chordwellProcessor.getLearnEngine().clearAll();
    chordwellProcessor.performGlobalSyncIfNeeded();
    if (mappingsPanel.isOpen())
        mappingsPanel->refresh();
}

//==============================================================================
void ChordwellPluginAudioProcessorEditor::setTyping (bool on)
{
    if (! on)
        releaseTypingNotes();

    statusBar.showTyping (on);
    typingEnabled = on;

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
    if (! hasKeyboardFocus (true))
        releaseTypingNotes();
}

void ChordwellPluginAudioProcessorEditor::releaseTypingNotes()
{
    tuvo::ui::typing::releaseAll (heldTypingNotes, chordwellProcessor.keyboardState);
}

static bool textFieldHasFocus()
{
    return dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr;
}

bool ChordwellPluginAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();

    if (typingEnabled && ! textFieldHasFocus() && ! modifiers.isCtrlDown() && ! modifiers.isAltDown()
        && ! modifiers.isCommandDown())
    {
        const auto c = juce::CharacterFunctions::toLowerCase (key.getTextCharacter());

        if (c == 'z' || c == 'x')
        {
            const int octave = tuvo::ui::typing::octaveAfter (c, typingOctave);
            if (octave != typingOctave)
            {
                releaseTypingNotes();
                typingOctave = octave;
            }
            return true;
        }

        if (tuvo::ui::typing::slotOf (c) >= 0)
            return true;
    }

    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! modifiers.isAnyModifierKeyDown())
    {
        auto& learnEngine = chordwellProcessor.getLearnEngine();

        if (confirmPrompt != nullptr)
            closeConfirmPrompt();
        else if (learnEngine.isArmed())
            learnEngine.setArmed (false);
        else if (mappingsPanel.isOpen())
            closeMappingsPanel();
        else if (onboardingPanel.isOpen())
            closeOnboarding();
        else if (audioMidiPanel.isOpen())
            closeAudioSettings();
        else
            return false;

        return true;
    }

    return false;
}

bool ChordwellPluginAudioProcessorEditor::keyStateChanged (bool)
{
    if (! typingEnabled || textFieldHasFocus() || juce::ModifierKeys::currentModifiers.isCommandDown())
        return false;

    return tuvo::ui::typing::scanKeys (heldTypingNotes, typingOctave, keyIsDown, chordwellProcessor.keyboardState);
}
