#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace tuvo::ui
{
/*  The standalone app's audio and MIDI settings, inside the window: the device in
    use, shown over the voice cards. Message thread.
*/
class AudioMidiPanel final : public juce::Component
{
public:
    /** `deviceManager` may be null (no device manager reachable). */
    explicit AudioMidiPanel (juce::AudioDeviceManager* deviceManager);

    void paint (juce::Graphics&) override;

private:
    juce::AudioDeviceManager* deviceManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioMidiPanel)
};
} // namespace tuvo::ui
