/*
 * Shows and edits a juce::AudioDeviceManager's setup as five combo boxes and a scrolling column of
 * MIDI input switches. refresh reads the manager's current device type, setup and open device into
 * the boxes without notifications, so filling them never re-runs the apply methods. A user's
 * choice runs applyDevice, applyChannels or applyBufferSize, each of which copies the manager's
 * setup, changes one part and hands it to commit. commit applies the setup, reports a refusal,
 * calls onDeviceStateChanged and refreshes. The manager's change broadcasts and a 1500 ms timer
 * keep the boxes and switches in step with devices that come and go.
 */
#include "AudioMidiPanel.h"

#include "PanelFrame.h"

#include "editor/Layout.h"
#include "editor/theme/ControlStyle.h"
#include "editor/theme/Theme.h"
#include "editor/theme/TuvoLookAndFeel.h"

namespace tuvo::ui
{
namespace
{
namespace colour = theme::colour;
namespace font = theme::font;

// How often, in milliseconds, the timer compares the MIDI inputs against the switches shown.
constexpr int midiPollMs = 1500;

using namespace layout::audioMidiPart;

/** The index of the lowest set bit, or -1 when none is set. */
int firstActive (const juce::BigInteger& channels)
{
    // findNextSetBit gives -1 when no bit at or above 0 is set, which the callers clamp to 0.
    return channels.findNextSetBit (0);
}
} // namespace

juce::String bufferSizeText (int samples, double sampleRate)
{
    // 128 samples at 48000 Hz give 2.67 ms, shown as "2.7 ms"; a rate of zero or below would
    // divide by nothing, so the time shows as 0.
    const double ms = sampleRate > 0.0 ? samples * 1000.0 / sampleRate : 0.0;
    return juce::String (samples) + " samples  (" + juce::String (ms, 1) + " ms)";
}

juce::StringArray outputPairNames (const juce::StringArray& channelNames)
{
    juce::StringArray pairs;

    // Channels go two at a time: {"Out 1", "Out 2", "Out 3"} gives "Out 1 + Out 2" and "Out 3",
    // and an empty list gives no pairs; pair p stands for channels 2p and 2p+1, the rule refresh
    // and applyChannels rely on.
    for (int k = 0; k < channelNames.size(); k += 2)
        pairs.add (k + 1 < channelNames.size() ? channelNames[k] + " + " + channelNames[k + 1] : channelNames[k]);

    return pairs;
}

//==============================================================================
AudioMidiPanel::AudioMidiPanel (juce::AudioDeviceManager& manager) : deviceManager (manager)
{
    setComponentID ("audioMidiPanel");
    setOpaque (false);

    styleComboBox (inputDeviceBox, "inputDevice");
    styleComboBox (inputChannelBox, "inputChannel");
    styleComboBox (outputDeviceBox, "outputDevice");
    styleComboBox (outputChannelBox, "outputChannel");
    styleComboBox (bufferSizeBox, "bufferSize");
    doneButton.setComponentID ("done");
    midiListContent.setComponentID ("midiInputs");

    for (auto* box : { &inputDeviceBox, &inputChannelBox, &outputDeviceBox, &outputChannelBox, &bufferSizeBox })
        addAndMakeVisible (*box);

    // Both device boxes share applyDevice, told apart by the flag; both channel boxes share
    // applyChannels, which rewrites input and output channels together from the two boxes.
    inputDeviceBox.onChange = [this] { applyDevice (true); };
    inputChannelBox.onChange = [this] { applyChannels(); };
    outputDeviceBox.onChange = [this] { applyDevice (false); };
    outputChannelBox.onChange = [this] { applyChannels(); };
    bufferSizeBox.onChange = [this] { applyBufferSize(); };

    TuvoLookAndFeel::setStyle (doneButton, ButtonStyle::accent);
    doneButton.onClick = [this] { if (onClose) onClose(); };
    addAndMakeVisible (doneButton);

    // false: the viewport does not own midiListContent, a member that goes with the panel.
    midiList.setViewedComponent (&midiListContent, false);
    midiList.setScrollBarsShown (true, false);
    midiList.setScrollBarThickness (scrollBarThickness);
    addAndMakeVisible (midiList);

    // Listening starts before the first refresh and the timer after it, so the switches and
    // knownMidiIds exist before the first poll compares against them.
    deviceManager.addChangeListener (this);
    refresh();
    startTimer (midiPollMs);
}

AudioMidiPanel::~AudioMidiPanel()
{
    // Stops the manager's broadcasts reaching a panel that is being destroyed.
    deviceManager.removeChangeListener (this);
    // The switches live in the list's content: they go before it does.
    midiToggles.clear();
}

//==============================================================================
void AudioMidiPanel::refresh()
{
    // Takes the device type whose name matches the manager's current one, else the first type
    // offered; with no types at all the device boxes are not refilled.
    juce::AudioIODeviceType* type = nullptr;
    const auto& types = deviceManager.getAvailableDeviceTypes();

    for (auto* candidate : types)
        if (candidate->getTypeName() == deviceManager.getCurrentAudioDeviceType())
            type = candidate;

    if (type == nullptr && ! types.isEmpty())
        type = types.getFirst();

    const auto setup = deviceManager.getAudioDeviceSetup();
    auto* device = deviceManager.getCurrentAudioDevice();

    if (type != nullptr)
    {
        // Item IDs are the name's index plus one because ComboBox IDs must be non-zero, and empty
        // names get no item; the current device is selected by its index, or the first entry when
        // it is not in the list.
        const auto fill = [] (juce::ComboBox& box, const juce::StringArray& names, const juce::String& current) {
            box.clear (juce::dontSendNotification);
            for (int i = 0; i < names.size(); ++i)
                if (names[i].isNotEmpty())
                    box.addItem (names[i], i + 1);
            box.setSelectedItemIndex (juce::jmax (names.indexOf (current), 0), juce::dontSendNotification);
        };

        fill (inputDeviceBox, type->getDeviceNames (true), setup.inputDeviceName);
        fill (outputDeviceBox, type->getDeviceNames (false), setup.outputDeviceName);
    }

    // True only when neither device box received a name; paint uses it to pick its warning.
    noDevices = inputDeviceBox.getNumItems() == 0 && outputDeviceBox.getNumItems() == 0;

    // These three are always emptied, so with no open device they stay empty.
    for (auto* box : { &inputChannelBox, &outputChannelBox, &bufferSizeBox })
        box->clear (juce::dontSendNotification);

    if (device != nullptr)
    {
        const auto inputs = device->getInputChannelNames();
        for (int i = 0; i < inputs.size(); ++i)
            if (inputs[i].isNotEmpty())
                inputChannelBox.addItem (inputs[i], i + 1);
        // The first active input channel is selected; with none active, the -1 is clamped to the
        // first item.
        inputChannelBox.setSelectedItemIndex (juce::jmax (firstActive (device->getActiveInputChannels()), 0),
                                              juce::dontSendNotification);

        const auto pairs = outputPairNames (device->getOutputChannelNames());
        for (int p = 0; p < pairs.size(); ++p)
            if (pairs[p].isNotEmpty())
                outputChannelBox.addItem (pairs[p], p + 1);
        // Halving the first active output channel gives its pair: active channel 3 gives 3 / 2 =
        // 1, the second pair (channels 2 and 3).
        outputChannelBox.setSelectedItemIndex (juce::jmax (firstActive (device->getActiveOutputChannels()), 0) / 2,
                                               juce::dontSendNotification);

        const double rate = device->getCurrentSampleRate();
        // Each size is its own item ID, so setSelectedId below picks the current size and
        // applyBufferSize reads samples straight from the ID; a size of 0 is skipped because 0 is
        // not a valid ComboBox ID.
        for (const int size : device->getAvailableBufferSizes())
            if (size != 0)
                bufferSizeBox.addItem (bufferSizeText (size, rate), size);
        bufferSizeBox.setSelectedId (device->getCurrentBufferSizeSamples(), juce::dontSendNotification);

        bufferSizeBox.setTooltip ("Lower is faster. If you hear crackles, pick a bigger number.");
    }

    rebuildMidiToggles();
    resized();
    repaint();
}

void AudioMidiPanel::applyDevice (bool input)
{
    // Starting from the manager's own setup keeps every part this box does not change.
    auto setup = deviceManager.getAudioDeviceSetup();

    if (input)
        setup.inputDeviceName = inputDeviceBox.getText();
    else
        setup.outputDeviceName = outputDeviceBox.getText();

    // A new device starts on its own default channels.
    setup.useDefaultInputChannels = true;
    setup.useDefaultOutputChannels = true;
    commit (setup);
}

void AudioMidiPanel::applyChannels()
{
    auto setup = deviceManager.getAudioDeviceSetup();

    // With the defaults off, the manager uses exactly these bits; a box with nothing selected
    // gives -1, clamped to channel 0.
    setup.useDefaultInputChannels = false;
    setup.inputChannels.clear();
    setup.inputChannels.setBit (juce::jmax (inputChannelBox.getSelectedItemIndex(), 0));

    setup.useDefaultOutputChannels = false;
    setup.outputChannels.clear();
    const int pair = outputChannelBox.getSelectedItemIndex();
    // Pair 2 starts at channel 4 and covers 4 and 5.
    const int first = pair < 1 ? 0 : 2 * pair;
    setup.outputChannels.setBit (first);

    // The second bit is set only when the device has that channel, so an odd last channel plays
    // alone: with five output names, pair 2 sets only bit 4.
    if (auto* device = deviceManager.getCurrentAudioDevice())
        if (first + 1 < device->getOutputChannelNames().size())
            setup.outputChannels.setBit (first + 1);

    commit (setup);
}

void AudioMidiPanel::applyBufferSize()
{
    auto setup = deviceManager.getAudioDeviceSetup();
    // The selected ID is the buffer size in samples, as refresh added it.
    setup.bufferSize = bufferSizeBox.getSelectedId();
    commit (setup);
}

void AudioMidiPanel::commit (const juce::AudioDeviceManager::AudioDeviceSetup& setup)
{
    // The setup and whether a device was open are taken before the change, so a failed open can be
    // undone below.
    const auto previous = deviceManager.getAudioDeviceSetup();
    const bool previousWasOpen = deviceManager.getCurrentAudioDevice() != nullptr;
    // An empty string means the manager accepted the setup; otherwise it holds the manager's
    // message, shown as is.
    const auto error = deviceManager.setAudioDeviceSetup (setup, true);

    if (error.isNotEmpty())
    {
        // The alert is asynchronous, so the rollback, callback and refresh below run without
        // waiting for it to close.
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Audio device", error);

        // The manager drops a device it could not open; the setup that played before
        // comes back, rather than silence that choosing the device again would repeat.
        if (previousWasOpen && deviceManager.getCurrentAudioDevice() == nullptr)
            deviceManager.setAudioDeviceSetup (previous, true);
    }

    // Saved whether or not the manager took it: what is kept is what is in force.
    if (onDeviceStateChanged)
        onDeviceStateChanged();

    // Refreshing last shows what the manager has in force after a refusal or rollback, not what
    // was asked for.
    refresh();
}

void AudioMidiPanel::rebuildMidiToggles()
{
    // Removing a switch from the OwnedArray deletes it, and a deleted component leaves its parent,
    // so the content ends up holding only the switches added below.
    const auto devices = listMidiInputs();

    knownMidiIds.clear();
    while (! midiToggles.isEmpty())
        midiToggles.removeLast();

    const auto addToggle = [this] (const juce::String& name, const juce::String& identifier, bool enabled,
                                   std::function<void (bool)> enable) {
        auto* toggle = midiToggles.add (new juce::ToggleButton (name));
        // The ID is the switch's position in the list: the first one is "midi-0".
        toggle->setComponentID ("midi-" + juce::String (midiToggles.size() - 1));
        // An enabled input shows its name with "ON", not the voices' "MUTED".
        toggle->getProperties().set ("tuvoOnText", juce::String::fromUTF8 ("ON \xc2\xb7 ") + name.toUpperCase());
        toggle->setToggleState (enabled, juce::dontSendNotification);
        // Holding the raw toggle pointer works because the toggle owns this callback and both go
        // together.
        toggle->onClick = [this, toggle, enable = std::move (enable)] {
            enable (toggle->getToggleState());
            if (onDeviceStateChanged)
                onDeviceStateChanged();
        };
        midiListContent.addAndMakeVisible (toggle);
        // knownMidiIds grows in the same order currentMidiIds builds its list, so
        // lookForMidiInputs finds them equal only when the same inputs are listed in the same
        // order.
        knownMidiIds.add (identifier);
    };

    // System inputs come first and switch through the device manager; the app's own follow and
    // switch through enableAppMidiInput, which is checked for being set before each call.
    for (const auto& device : devices)
        addToggle (device.name, device.identifier, deviceManager.isMidiInputDeviceEnabled (device.identifier),
                   [this, identifier = device.identifier] (bool on) { deviceManager.setMidiInputDeviceEnabled (identifier, on); });

    if (listAppMidiInputs)
        for (const auto& input : listAppMidiInputs())
            addToggle (input.name, input.identifier, input.enabled, [this, identifier = input.identifier] (bool on) {
                if (enableAppMidiInput)
                    enableAppMidiInput (identifier, on);
            });
}

juce::StringArray AudioMidiPanel::currentMidiIds()
{
    juce::StringArray ids;
    for (const auto& device : listMidiInputs())
        ids.add (device.identifier);
    if (listAppMidiInputs)
        for (const auto& input : listAppMidiInputs())
            ids.add (input.identifier);
    return ids;
}

void AudioMidiPanel::timerCallback()
{
    lookForMidiInputs();
}

void AudioMidiPanel::lookForMidiInputs()
{
    // The arrays compare element by element, so a reordering of the same inputs also rebuilds;
    // when nothing changed, the switches and their states are left alone.
    if (currentMidiIds() != knownMidiIds)
    {
        rebuildMidiToggles();
        resized();
        repaint();
    }
}

void AudioMidiPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Any broadcast from the device manager rebuilds every box and the switches.
    refresh();
}

//==============================================================================
void AudioMidiPanel::resized()
{
    const int w = getWidth(), h = getHeight();
    // Bounds come from the layout functions brought in above; the row labels are recomputed here
    // so paint draws them where the boxes now are.
    doneButton.setBounds (done (w));

    rowLabels.clear();
    // Rows go down from firstRowY, one rowPitch apart, in the order listed.
    int y = firstRowY;
    const std::pair<const char*, juce::ComboBox*> rows[] = { { "INPUT DEVICE", &inputDeviceBox },
                                                             { "INPUT", &inputChannelBox },
                                                             { "OUTPUT DEVICE", &outputDeviceBox },
                                                             { "OUTPUT", &outputChannelBox },
                                                             { "BUFFER", &bufferSizeBox } };
    for (const auto& [text, box] : rows)
    {
        rowLabels.push_back ({ text, rowLabel (y) });
        box->setBounds (rowBox (w, y));
        y += rowPitch;
    }

    // The switches, one under the other; when they do not all fit, the list scrolls and
    // they make room for its scroll bar.
    midiList.setBounds (layout::audioMidiPart::midiList (w, h));
    const int listHeight = midiList.getHeight();

    // The last switch needs no gap after it: n switches take (n - 1) pitches plus one switch
    // height, and none take 0.
    const int contentHeight = midiToggles.size() * togglePitch - (midiToggles.isEmpty() ? 0 : togglePitch - toggleHeight);
    // A scroll bar shows only when the content is taller than the viewport, so only then are the
    // switches narrowed by its thickness and gap.
    const int width = contentHeight > listHeight ? toggleWidth - scrollBarThickness - scrollBarGap : toggleWidth;
    for (int i = 0; i < midiToggles.size(); ++i)
        midiToggles[i]->setBounds (0, togglePitch * i, width, toggleHeight);

    // At least 1 pixel high, even with no switches.
    midiListContent.setSize (width, juce::jmax (contentHeight, 1));
}

void AudioMidiPanel::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    paintPanelFrame (g, getLocalBounds());

    // With nothing to choose from, the boxes would be empty without a word.
    if (noDevices)
        paintPanelHeading (g, "Audio & MIDI", "No audio devices found. Start the JACK server or connect an interface.", warningLineWidth,
                           colour::amber);
    else if (deviceManager.getCurrentAudioDevice() == nullptr)
        paintPanelHeading (g, "Audio & MIDI", "No audio device is open: pick one below.", warningLineWidth, colour::amber);
    else
        paintPanelHeading (g, "Audio & MIDI", "Changes apply straight away and are remembered.", headingLineWidth);

    g.setColour (colour::textMuted);
    g.setFont (font::outfit (font::semiBold, 10.0f, 0.8f));
    for (const auto& label : rowLabels)
        g.drawText (label.text, label.area, juce::Justification::centredLeft, false);

    g.setColour (colour::panel);
    g.fillRoundedRectangle (midiBox (w, h).toFloat(), layout::panelPart::boxCornerRadius);

    g.setColour (colour::textMuted);
    g.setFont (font::outfit (font::semiBold, 10.0f, 0.8f));
    g.drawText ("MIDI IN", midiTitle (w), juce::Justification::centredLeft, false);

    // With no switches, a notice takes the list's place, wrapped to at most two lines.
    if (midiToggles.isEmpty())
    {
        g.setColour (colour::amber);
        g.setFont (font::outfit (font::regular, 11.5f, 0.0f));
        g.drawFittedText ("No MIDI devices found. Plug one in.", noMidiText (w),
                          juce::Justification::topLeft, 2);
    }
}
} // namespace tuvo::ui
