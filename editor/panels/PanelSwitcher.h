#pragma once

#include "AudioMidiPanel.h"
#include "ConfirmPrompt.h"
#include "MappingsPanel.h"
#include "OnboardingPanel.h"
#include "Overlay.h"
#include "editor/EditorEnvironment.h"
#include "editor/status/StatusText.h"

#include <functional>
#include <memory>
#include <optional>

class ChordwellPluginAudioProcessor;

namespace tuvo::ui
{
class StatusBar;

/*  The window's overlay panels and which of them is open: the setup guide (a plug-in) or
    Audio & MIDI (the app) behind the setup button, Maps behind the status bar's button,
    and the prompt before every learned chord is deleted. One panel at a time; each
    closes once the event that closes it is over, and the cards go undrawn while one
    covers them. Message thread.
*/
class PanelSwitcher final
{
public:
    /** What the panels change in the window around them. */
    struct Window
    {
        juce::Component& component;    // the window they cover
        juce::TextButton& setupButton; // "Back" while its panel is open
        StatusBar& statusBar;          // Maps shown open
        std::function<void (bool covered)> coverCards;
        std::function<void (std::optional<Daw>)> openGuides;
        std::function<const StatusSnapshot&()> status; // the last reading's, for the guide's live check
    };

    PanelSwitcher (Window window, ChordwellPluginAudioProcessor& processor, const EditorEnvironment& environment);
    ~PanelSwitcher();

    void openOnboarding();
    void closeOnboarding();
    /** The setup button of a plug-in. */
    void toggleOnboarding();
    /** The setup button of the app. */
    void toggleAudioSettings();
    void closeAudioSettings();
    /** The status bar's Maps button. */
    void toggleMappings();
    void closeMappings();

    /** With chords learned, asks first ("Delete all 9 learned chords?", Cancel the
        default); with none, resets at once. */
    void askToResetLearnedMappings();
    bool isPromptOpen() const noexcept { return confirmPrompt != nullptr; }
    void closePrompt();
    /** Escape: closes Maps, the setup guide or Audio & MIDI (the first open of them);
        false when none was open. */
    bool closeTopPanel();

    bool anyOpen() const noexcept;
    bool isOnboardingOpen() const noexcept { return onboardingPanel.isOpen(); }
    bool isMappingsOpen() const noexcept { return mappingsPanel.isOpen(); }

    /** After each reading: the list in Maps when it changed, the guide's live check. */
    void refreshMappings();
    void showStatus (const StatusSnapshot& status);
    /** Gives the panels their places after the window was laid out. */
    void layOut();

private:
    void resetLearnedMappings();
    void setSetupButtonText (bool panelOpen);
    void cover() { window.coverCards (anyOpen()); }

    Window window;
    ChordwellPluginAudioProcessor& processor;
    const EditorEnvironment& environment;
    Overlay<AudioMidiPanel> audioMidiPanel;
    Overlay<OnboardingPanel> onboardingPanel;
    Overlay<MappingsPanel> mappingsPanel;
    std::unique_ptr<ConfirmPrompt> confirmPrompt;
};
} // namespace tuvo::ui
