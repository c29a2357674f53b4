/*
 * Hides JUCE's "Options" text buttons among a window's direct children and counts them.
 */
#include "WindowSetup.h"

namespace tuvo
{
int hideOptionsButtons (juce::Component& window)
{
    JUCE_ASSERT_MESSAGE_THREAD

    int hidden = 0;

    for (auto* child : window.getChildren())
    {
        // Grandchildren are not searched, and buttons that are not TextButtons are skipped.
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == "Options")
        {
            button->setVisible (false);
            ++hidden;
        }
    }

    return hidden;
}
} // namespace tuvo
