#pragma once

#include "HostGuides.h"
#include "editor/status/StatusSnapshot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

namespace tuvo::ui
{
/*  The hosted plug-in's setup guide: four steps that route the player's audio and a
    MIDI controller to the plug-in in the detected host, or the one picked last (Ableton
    Live or Logic Pro on macOS; Ardour, Reaper, Bitwig Studio, Carla or any LV2/VST3 host
    on Linux), a live check of the MIDI, audio and harmony the plug-in gets,
    the setup-guide page, and Done. Message thread.
*/
class OnboardingPanel final : public juce::Component
{
public:
    /** `detectedHost`: the guide of the workstation hosting the plug-in, if it has one,
        and the host's name to say (its guide's name when empty). */
    explicit OnboardingPanel (std::optional<Daw> detectedHost, const juce::String& detectedName = {});
    // Its ID is "onboardingPanel", its parts "ableton" and "logic" (macOS), "host"
    // (elsewhere), "guides" and "done".

    /** Run by Done. */
    std::function<void()> onDone;
    /** Run by "Setup guides" with the selected workstation. */
    std::function<void (Daw)> onOpenGuides;

    /** The live status to show; repaints only when what is shown changes. */
    void setStatus (const StatusSnapshot& snapshot);
    /** Shows the workstation's steps and remembers it under "setupDaw". */
    void selectDaw (Daw daw);

    /** The workstation whose steps show, and the line naming the detected host. */
    Daw getDaw() const noexcept { return daw; }
    const juce::String& getDawHint() const noexcept { return dawHint; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    Daw daw = Daw::abletonLive;
    juce::String dawHint;
    StatusSnapshot status;
    juce::TextButton abletonButton { "Ableton Live" }; // the two hosts on macOS
    juce::TextButton logicButton { "Logic Pro" };
    juce::ComboBox hostBox; // the hosts elsewhere
    juce::TextButton guidesButton { "Setup guides" };
    juce::TextButton doneButton { "Done" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OnboardingPanel)
};

/** Where each step starts (y) when the steps are laid out from y 64 at a text width:
    each one 10 below the one before, which is as tall as its number's square or its
    wrapped text, whichever is taller. */
std::vector<int> stepPositions (const juce::StringArray& steps, int textWidth);
/** Where the last step ends (y). */
int stepsBottom (const juce::StringArray& steps, int textWidth);
} // namespace tuvo::ui
