#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tuvo::ui
{
/*  The footer under its divider: the version, the update check's switch (when the build
    has the check) and "Update available" (shown while a newer release exists). The
    owner answers the buttons. Message thread.
*/
class Footer final : public juce::Component
{
public:
    /** With the update check's switch, or without (a build that leaves it out). */
    explicit Footer (bool withUpdateCheck);

    std::function<void()> onUpdate, onUpdateCheckSwitched;

    /** "Update check: on" or "off". */
    void showUpdateCheck (bool on);
    /** Shows or hides "Update available". */
    void showUpdateAvailable (bool available);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::Rectangle<int> local (juce::Rectangle<int> inWindow) const { return inWindow - getPosition(); }

    juce::Label versionLabel;
    juce::TextButton updateButton { "Update available" };
    juce::TextButton updateCheckButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Footer)
};
} // namespace tuvo::ui
