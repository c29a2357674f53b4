#include "AudioMidiPanel.h"

#include "PanelFrame.h"
#include "editor/theme/Theme.h"

namespace tuvo::ui
{
AudioMidiPanel::AudioMidiPanel (juce::AudioDeviceManager* manager) : deviceManager (manager)
{
    setOpaque (false);
}

void AudioMidiPanel::paint (juce::Graphics& g)
{
    namespace colour = theme::colour;
    paintPanelFrame (g, getLocalBounds(), "AUDIO & MIDI");

    juce::String line = "No audio device is open.";
    if (deviceManager != nullptr)
        if (auto* device = deviceManager->getCurrentAudioDevice())
            line = "Audio device: " + device->getName() + "  (" + device->getTypeName() + ", "
                   + juce::String (juce::roundToInt (device->getCurrentSampleRate())) + " Hz, "
                   + juce::String (device->getCurrentBufferSizeSamples()) + " samples)";

    g.setColour (colour::textBody);
    g.setFont (theme::font::outfit (theme::font::regular, 12.0f, 0.0f));
    g.drawText (line, 16, 40, getWidth() - 32, 18, juce::Justification::centredLeft, true);
}
} // namespace tuvo::ui
