#pragma once

#include "editor/status/StatusSnapshot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

namespace tuvo::test
{
struct EditorAccess;
}

namespace tuvo::ui
{
/*  The hosted plug-in's setup guide: four steps that route the player's audio and a
    MIDI controller to the plug-in in Ableton Live or Logic Pro (the detected host, or
    the one picked last), a live check of the MIDI, audio and harmony the plug-in gets,
    the setup-guide page, and Done. Message thread.
*/
class OnboardingPanel final : public juce::Component
{
public:
    /** `detectedHost`: the workstation hosting the plug-in, if it is one of the two. */
    explicit OnboardingPanel (std::optional<Daw> detectedHost);

    /** Run by Done. */
    std::function<void()> onDone;
    /** Run by "Setup guides" with the selected workstation. */
    std::function<void (Daw)> onOpenGuides;

    /** The live status to show; repaints only when what is shown changes. */
    void setStatus (const StatusSnapshot& snapshot);
    /** Shows the workstation's steps and remembers it under "setupDaw". */
    void selectDaw (Daw daw);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    friend struct tuvo::test::EditorAccess;

    Daw daw = Daw::abletonLive;
    juce::String dawHint;
    StatusSnapshot status;
    juce::TextButton abletonButton { "Ableton Live" };
    juce::TextButton logicButton { "Logic Pro" };
    juce::TextButton guidesButton { "Setup guides" };
    juce::TextButton doneButton { "Done" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OnboardingPanel)
};

/** The four setup steps for a workstation. */
juce::StringArray setupSteps (Daw daw);

/** Where each step starts (y) when the steps are laid out from y 64 at a text width:
    each one 10 below the one before, which is as tall as its number's square or its
    wrapped text, whichever is taller. */
std::vector<int> stepPositions (const juce::StringArray& steps, int textWidth);
/** Where the last step ends (y). */
int stepsBottom (const juce::StringArray& steps, int textWidth);
} // namespace tuvo::ui
