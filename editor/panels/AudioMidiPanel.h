#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/EditorEnvironment.h"

#include <functional>
#include <vector>

namespace tuvo::ui
{
/*  The standalone app's audio and MIDI settings inside the window: input device and
    channel, output device and pair, buffer size, and a switch per MIDI input. Every
    choice goes to the device manager at once (no Apply); a refused one shows the
    manager's message in an "Audio device" alert, and the boxes then show what is in
    force. The device manager's broadcasts refresh the boxes; MIDI inputs are looked for
    every 1500 ms. Message thread.
*/
class AudioMidiPanel final : public juce::Component,
                             public juce::ChangeListener,
                             private juce::Timer
{
public:
    /** A row label of the settings: its text and where it is drawn. */
    struct RowLabel
    {
        juce::String text;
        juce::Rectangle<int> area;
    };

    /** The panel of the app's device manager; its ID is "audioMidiPanel", its parts
        "inputDevice", "inputChannel", "outputDevice", "outputChannel", "bufferSize",
        "done" and "midiInputs" (a switch per MIDI input, "midi-0", "midi-1", ...). */
    explicit AudioMidiPanel (juce::AudioDeviceManager& deviceManager);
    ~AudioMidiPanel() override;

    /** The room the panel's content needs: its height in the window. */
    static constexpr int preferredHeight = 240;

    /** Run by the Done button. */
    std::function<void()> onClose;
    /** Run after every device change applied and every MIDI input switched. */
    std::function<void()> onDeviceStateChanged;
    /** The MIDI inputs there are: JUCE's list unless replaced (tests do). */
    std::function<juce::Array<juce::MidiDeviceInfo>()> listMidiInputs = [] { return juce::MidiInput::getAvailableDevices(); };
    /** The app's own MIDI inputs (its JACK MIDI port), listed after the system's, and
        switching one. */
    std::function<std::vector<AppMidiInput>()> listAppMidiInputs;
    std::function<void (const juce::String& identifier, bool enabled)> enableAppMidiInput;

    /** Reads the device manager into every control and lays them out. */
    void refresh();
    /** Applies the device chosen in the input (true) or output device box. */
    void applyDevice (bool input);
    /** Applies the chosen input channel and output pair. */
    void applyChannels();
    /** Applies a setup, shows a refusal, tells onDeviceStateChanged, refreshes. */
    void commit (const juce::AudioDeviceManager::AudioDeviceSetup& setup);
    /** One switch per MIDI input, on where the device manager has it enabled. */
    void rebuildMidiToggles();
    /** Looks for MIDI inputs that came or went, as the panel does every 1500 ms, and
        rebuilds the switches if any did. */
    void lookForMidiInputs();

    /** The row labels drawn beside the boxes. */
    const std::vector<RowLabel>& getRowLabels() const noexcept { return rowLabels; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    void timerCallback() override;
    void applyBufferSize();
    /** Every MIDI input's identifier, the system's then the app's own, in list order. */
    juce::StringArray currentMidiIds();

    juce::AudioDeviceManager& deviceManager;
    juce::ComboBox inputDeviceBox, inputChannelBox, outputDeviceBox, outputChannelBox, bufferSizeBox;
    juce::OwnedArray<juce::ToggleButton> midiToggles;
    juce::Viewport midiList; // scrolls when more inputs are there than fit
    juce::Component midiListContent;
    juce::StringArray knownMidiIds;
    std::vector<RowLabel> rowLabels;
    bool noDevices = false; // no device type offers any device
    juce::TextButton doneButton { "Done" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioMidiPanel)
};

/** "128 samples  (2.7 ms)": a buffer size and the time it spans at a sample rate. */
juce::String bufferSizeText (int samples, double sampleRate);

/** The output channel pairs of a device: "Out 1 + Out 2", ..., an odd last channel
    alone. */
juce::StringArray outputPairNames (const juce::StringArray& channelNames);
} // namespace tuvo::ui
