/*
 * Owns the three overlay holders and the delete-all prompt, and keeps the window in step with
 * them. Opening a panel closes the panels it conflicts with, wires the panel's callbacks back to
 * the switcher's close methods, relabels the setup button or marks Maps in the status bar, and
 * calls cover so the window knows whether to draw its cards. Closing goes through
 * Overlay::closeAfterThisEvent, so the label, the status bar and cover are updated only once the
 * panel is gone and anyOpen reflects it. Delete all asks through ConfirmPrompt, then clears the
 * engine, runs the processor's sync and refreshes the open Maps list.
 */
#include "PanelSwitcher.h"

#include "editor/status/StatusBar.h"
#include "editor/theme/ControlStyle.h"
#include "engine/PluginProcessor.h"
#include "engine/platform/UiPrefs.h"

namespace tuvo::ui
{
PanelSwitcher::PanelSwitcher (Window windowAround, ChordwellPluginAudioProcessor& processorToUse,
                              const EditorEnvironment& environmentToUse)
    : window (std::move (windowAround)),
      processor (processorToUse),
      environment (environmentToUse),
      audioMidiPanel (window.component),
      onboardingPanel (window.component),
      mappingsPanel (window.component)
{
}

PanelSwitcher::~PanelSwitcher()
{
    // All at once, since the window is going and there is no later event to wait for.
    confirmPrompt.reset();
    onboardingPanel.closeNow();
    mappingsPanel.closeNow();
    audioMidiPanel.closeNow();
}

void PanelSwitcher::setSetupButtonText (bool panelOpen)
{
    // "Back" while a panel behind the setup button is open; otherwise the app's or the plug-in's
    // label.
    setButtonText (window.setupButton, panelOpen ? "Back" : (environment.standalone ? "Audio & MIDI" : "Setup"));
}

//==============================================================================
void PanelSwitcher::openOnboarding()
{
    // A second open is ignored.
    if (onboardingPanel.isOpen())
        return;

    // Closing Maps is deferred, so for the rest of this event both panels exist; cover() sees
    // anyOpen true either way.
    if (mappingsPanel.isOpen())
        closeMappings();

    onboardingPanel.open (environment.daw, environment.hostName);
    onboardingPanel->onDone = [this] { closeOnboarding(); };
    onboardingPanel->onOpenGuides = [this] (Daw daw) { window.openGuides (daw); };
    // Seeds the live check with the last reading, so it is not blank until the next one arrives.
    onboardingPanel->setStatus (window.status());
    setSetupButtonText (true);
    cover();
}

void PanelSwitcher::closeOnboarding()
{
    // Every way out of the guide (Done, Back, Escape, another panel) goes through here, so each
    // marks onboarding done.
    if (auto prefs = openUiPrefs())
        prefs->setValue (prefs::onboardingDone, true);

    onboardingPanel.closeAfterThisEvent ([this] {
        setSetupButtonText (false);
        cover();
    });
}

void PanelSwitcher::toggleOnboarding()
{
    if (onboardingPanel.isOpen())
        closeOnboarding();
    else
        openOnboarding();
}

void PanelSwitcher::toggleAudioSettings()
{
    if (audioMidiPanel.isOpen())
    {
        closeAudioSettings();
        return;
    }

    // When the environment gives no device manager, or its getter returns null, the button does
    // nothing.
    auto* manager = environment.deviceManager ? environment.deviceManager() : nullptr;
    if (manager == nullptr)
        return;

    // Any other open panel closes first, so Audio & MIDI opens alone.
    if (onboardingPanel.isOpen())
        closeOnboarding();
    if (mappingsPanel.isOpen())
        closeMappings();

    audioMidiPanel.open (*manager);
    audioMidiPanel->listAppMidiInputs = environment.appMidiInputs;
    audioMidiPanel->enableAppMidiInput = environment.enableAppMidiInput;
    // The MIDI toggles are rebuilt after both MIDI callbacks are set, then resized lays them out.
    audioMidiPanel->rebuildMidiToggles();
    audioMidiPanel->resized();
    audioMidiPanel->onClose = [this] { closeAudioSettings(); };
    audioMidiPanel->onDeviceStateChanged = [this] {
        // Device changes are saved only when the environment supplies a saver.
        if (environment.saveDeviceState)
            environment.saveDeviceState();
    };
    setSetupButtonText (true);
    cover();
}

void PanelSwitcher::closeAudioSettings()
{
    audioMidiPanel.closeAfterThisEvent ([this] {
        setSetupButtonText (false);
        cover();
    });
}

void PanelSwitcher::toggleMappings()
{
    if (mappingsPanel.isOpen())
    {
        closeMappings();
        return;
    }

    if (onboardingPanel.isOpen())
        closeOnboarding();

    mappingsPanel.open (processor);
    mappingsPanel->onClose = [this] { closeMappings(); };
    mappingsPanel->onDeleteAll = [this] { askToResetLearnedMappings(); };
    // Filled at once; until this refresh the new panel's copy is empty and it would show the empty
    // hint.
    mappingsPanel->refresh();
    // Maps does not relabel the setup button; its open state shows in the status bar instead.
    window.statusBar.showMapsOpen (true);
    cover();
}

void PanelSwitcher::closeMappings()
{
    mappingsPanel.closeAfterThisEvent ([this] {
        window.statusBar.showMapsOpen (false);
        cover();
    });
}

bool PanelSwitcher::closeTopPanel()
{
    // Escape closes one panel, checked in the order Maps, guide, Audio & MIDI.
    if (mappingsPanel.isOpen())
        closeMappings();
    else if (onboardingPanel.isOpen())
        closeOnboarding();
    else if (audioMidiPanel.isOpen())
        closeAudioSettings();
    else
        return false;

    return true;
}

bool PanelSwitcher::anyOpen() const noexcept
{
    return mappingsPanel.isOpen() || onboardingPanel.isOpen() || audioMidiPanel.isOpen();
}

//==============================================================================
void PanelSwitcher::askToResetLearnedMappings()
{
    // Counts the engine's current list, not the panel's last copy.
    const int count = (int) processor.getLearnEngine().getMappings().size();

    // With nothing to delete there is nothing to confirm, but the reset still runs, with its sync
    // and refresh.
    if (count == 0)
    {
        resetLearnedMappings();
        return;
    }

    // A second Delete all while the prompt is up is ignored.
    if (confirmPrompt != nullptr)
        return;

    // The question carries the count; with 9 chords it reads as in the header's example.
    confirmPrompt = std::make_unique<ConfirmPrompt> (deleteAllChordsQuestion (count),
                                                     "They go from every Chordwell that shares your chord list.\nThis can't be undone.",
                                                     "Delete");
    confirmPrompt->onCancel = [this] { closePrompt(); };
    confirmPrompt->onConfirm = [this] {
        resetLearnedMappings();
        closePrompt();
    };
    window.component.addAndMakeVisible (*confirmPrompt);
    // Covers the whole window, not only the panel's area; layOut keeps it that size.
    confirmPrompt->setBounds (window.component.getLocalBounds());
    // Focus is taken only while the window is on screen.
    if (window.component.isShowing())
        confirmPrompt->grabKeyboardFocus();
}

void PanelSwitcher::closePrompt()
{
    // The prompt's own button may be what closes it: it goes once that click is over,
    // and not at all if the window went first.
    juce::MessageManager::callAsync ([this, safeWindow = juce::Component::SafePointer<juce::Component> (&window.component)] {
        if (safeWindow == nullptr)
            return;
        confirmPrompt.reset();
        // Focus goes back to the window, so its keys reach it again once the prompt is gone.
        if (safeWindow->isShowing())
            safeWindow->grabKeyboardFocus();
    });
}

void PanelSwitcher::resetLearnedMappings()
{
    // Clear, then sync, then refresh the open list, so Maps shows the empty state at once.
    processor.getLearnEngine().clearAll();
    processor.performGlobalSyncIfNeeded();
    refreshMappings();
}

//==============================================================================
void PanelSwitcher::refreshMappings()
{
    // With Maps closed there is no copy to renew.
    if (mappingsPanel.isOpen())
        mappingsPanel->refresh();
}

void PanelSwitcher::showStatus (const StatusSnapshot& status)
{
    // Status reaches the guide only while it is open; the next open seeds it from window.status().
    if (onboardingPanel.isOpen())
        onboardingPanel->setStatus (status);
}

void PanelSwitcher::layOut()
{
    mappingsPanel.layOut();
    onboardingPanel.layOut();
    audioMidiPanel.layOut();
    // The prompt is resized along with the panels, so it keeps covering the whole window.
    if (confirmPrompt != nullptr)
        confirmPrompt->setBounds (window.component.getLocalBounds());
}
} // namespace tuvo::ui
