#pragma once

#include "editor/status/StatusSnapshot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tuvo::ui
{
/*  The hosted plug-in's first-run guide: how to route audio and MIDI to it, with a
    live check of what arrives, until the user clicks Done. Message thread.
*/
class OnboardingPanel final : public juce::Component
{
public:
    OnboardingPanel();

    std::function<void()> onDone;
    std::function<void (Daw)> onOpenGuides;

    /** The live status to show. */
    void setStatus (const StatusSnapshot& snapshot);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    StatusSnapshot status;
    juce::TextButton doneButton { "Done" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OnboardingPanel)
};
} // namespace tuvo::ui
