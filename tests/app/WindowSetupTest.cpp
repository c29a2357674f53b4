/*
 * Checks that hideOptionsButtons hides only the window's direct children that are text buttons
 * labelled "Options", and returns how many it hid.
 */
#include "app/WindowSetup.h"

#include <gtest/gtest.h>

namespace tuvo
{
TEST (WindowSetup, HidesOnlyTheOptionsButtonsAmongTheWindowsChildren)
{
    juce::Component window;
    juce::TextButton options ("Options"), other ("Other");
    juce::Label label ({}, "Options");
    juce::Component content;
    juce::TextButton nested ("Options");

    for (auto* child : std::initializer_list<juce::Component*> { &options, &other, &label, &content })
        window.addAndMakeVisible (child);
    content.addAndMakeVisible (nested);

    // One is hidden: the label has the same text but is not a button, and the nested button sits
    // inside content.
    EXPECT_EQ (hideOptionsButtons (window), 1);
    EXPECT_FALSE (options.isVisible());
    EXPECT_TRUE (other.isVisible());
    EXPECT_TRUE (label.isVisible());
    EXPECT_TRUE (nested.isVisible()) << "only direct children of the window are JUCE's";
}
} // namespace tuvo
