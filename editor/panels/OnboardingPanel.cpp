#include "OnboardingPanel.h"

#include "PanelFrame.h"
#include "editor/status/StatusText.h"
#include "editor/theme/Theme.h"

namespace tuvo::ui
{
OnboardingPanel::OnboardingPanel()
{
    setOpaque (false);
    doneButton.getProperties().set ("tuvoStyle", 1);
    doneButton.onClick = [this] { if (onDone) onDone(); };
    addAndMakeVisible (doneButton);
}

void OnboardingPanel::setStatus (const StatusSnapshot& snapshot)
{
    const bool changed = snapshot.midiActive != status.midiActive || snapshot.midiSeenEarlier != status.midiSeenEarlier
                         || snapshot.audioInput != status.audioInput || snapshot.harmonyActive != status.harmonyActive;
    status = snapshot;
    if (changed)
        repaint();
}

void OnboardingPanel::resized()
{
    doneButton.setBounds (getWidth() - 96, getHeight() - 42, 80, 26);
}

void OnboardingPanel::paint (juce::Graphics& g)
{
    paintPanelFrame (g, getLocalBounds(), "SET UP YOUR DAW");

    g.setFont (theme::font::outfit (theme::font::regular, 12.0f, 0.0f));
    int y = 40;
    for (const auto& chip : { midiChip (status, false), audioChip (status), harmonyChip (status) })
    {
        g.setColour (chip.colour);
        g.drawText (chip.title + ":  " + chip.value, 16, y, getWidth() - 32, 18, juce::Justification::centredLeft, true);
        y += 24;
    }
}
} // namespace tuvo::ui
