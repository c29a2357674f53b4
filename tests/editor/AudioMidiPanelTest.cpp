/*
 * Drives the editor's Audio & MIDI panel through an EditorFixture, on a private JACK server or on
 * fake device managers. It checks what the panel shows and what it changes in the
 * juce::AudioDeviceManager. OpenAudioPanel builds the standalone editor on the test's manager and
 * opens the panel by calling the setup button's onClick. Tests set combo boxes with synchronous
 * notifications, then read back the device setup, the saved XML state and the fixture's count of
 * device-state saves. MIDI inputs come from hooks the tests replace, midiTick stands in for the
 * panel's periodic check, and amber pixels in snapshots reveal warning texts.
 */
#include "EditorFixture.h"

#include "app/jack/JackAudio.h"
#include "editor/panels/AudioMidiPanel.h"
#include "editor/theme/Theme.h"
#include "tests/support/PrivateJackServer.h"

#include <gtest/gtest.h>

namespace
{
using A = tuvo::test::EditorControls;
using tuvo::test::EditorFixture;

// Returns item texts in box order, so a whole list can be compared with one StringArray.
juce::StringArray itemsOf (const juce::ComboBox& box)
{
    juce::StringArray items;
    for (int i = 0; i < box.getNumItems(); ++i)
        items.add (box.getItemText (i));
    return items;
}

/** The "Audio device" alert, if one is showing. */
juce::Component* audioDeviceAlert()
{
    // Scans every top-level window; only an AlertWindow named "Audio device" counts.
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* window = juce::TopLevelWindow::getTopLevelWindow (i))
            if (dynamic_cast<juce::AlertWindow*> (window) != nullptr && window->getName() == "Audio device")
                return window;
    return nullptr;
}

void dismissAlerts()
{
    // Cancels every modal component, then pumps messages so anything that closes asynchronously is
    // gone before the test ends.
    if (auto* modal = juce::ModalComponentManager::getInstance())
        modal->cancelAllModalComponents();
    tuvo::test::pumpMessages();
}

/** The standalone editor on a device manager of the test's, with the audio panel open. */
struct OpenAudioPanel
{
    // f is built in the initializer list, which is why optionsOn is static. The body then opens
    // the panel as a click on the setup button would.
    explicit OpenAudioPanel (juce::AudioDeviceManager& manager) : f (optionsOn (manager))
    {
        A::setupButton (f.ed()).onClick();
    }

    static tuvo::test::EditorOptions optionsOn (juce::AudioDeviceManager& manager)
    {
        // The standalone options, pointed at the test's device manager.
        auto options = tuvo::test::optionsFor (true);
        options.deviceManager = &manager;
        return options;
    }

    // Dereferences the panel pointer, so it must not be called once the panel has closed and
    // audioMidi returns null.
    tuvo::ui::AudioMidiPanel& panel() { return *A::audioMidi (f.ed()); }

    EditorFixture f;
};

TEST (AudioMidiPanel, ShowsAndChangesARealJackDevice)
{
    // Two capture and three playback ports. Outputs are offered in pairs, so the third port stands
    // alone.
    tuvo::test::PrivateJackServer jack (2, 3); // an odd number of outputs
    ASSERT_TRUE (jack.isRunning()) << "jackd did not start";

    juce::AudioDeviceManager manager;
    manager.addAudioDeviceType (std::make_unique<tuvo::jack::JackDeviceType> ("Chordwell"));
    // Requests one input and two output channels with no saved state; an empty string means the
    // device opened.
    ASSERT_EQ (manager.initialise (1, 2, nullptr, false, {}, nullptr), "");
    ASSERT_EQ (manager.getCurrentAudioDeviceType(), "JACK");
    ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);

    OpenAudioPanel open (manager);
    auto& panel = open.panel();
    EXPECT_EQ (A::setupButton (open.f.ed()).getButtonText(), "Back");
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (20, 148, 680, 240));

    EXPECT_EQ (itemsOf (A::inputDeviceBox (panel)), juce::StringArray ("system"));
    EXPECT_EQ (A::inputDeviceBox (panel).getText(), "system");
    EXPECT_EQ (itemsOf (A::outputDeviceBox (panel)), juce::StringArray ("system"));
    EXPECT_EQ (itemsOf (A::inputChannelBox (panel)), juce::StringArray ("capture_1", "capture_2"));
    EXPECT_EQ (A::inputChannelBox (panel).getText(), "capture_1");
    // Outputs are listed as the pair plus the unpaired last port, and the pair is selected at
    // first.
    EXPECT_EQ (itemsOf (A::outputChannelBox (panel)), juce::StringArray ("playback_1 + playback_2", "playback_3"));
    EXPECT_EQ (A::outputChannelBox (panel).getText(), "playback_1 + playback_2");
    // Only 128 is offered on this device. 128 samples is 2.67 ms at 48 kHz, shown rounded to 2.7.
    EXPECT_EQ (itemsOf (A::bufferSizeBox (panel)), juce::StringArray ("128 samples  (2.7 ms)"));
    EXPECT_EQ (A::bufferSizeBox (panel).getSelectedId(), 128);
    EXPECT_EQ (A::bufferSizeBox (panel).getTooltip(), "Lower is faster. If you hear crackles, pick a bigger number.");

    // The odd last output alone: only its channel, chosen as the user would.
    A::outputChannelBox (panel).setSelectedItemIndex (1, juce::sendNotificationSync);
    const auto setup = manager.getAudioDeviceSetup();
    EXPECT_FALSE (setup.useDefaultOutputChannels);
    // 0b100 is the third channel's bit alone.
    EXPECT_EQ (setup.outputChannels.toInteger(), 0b100);
    EXPECT_EQ (manager.getCurrentAudioDevice()->getActiveOutputChannels().toInteger(), 0b100);
    EXPECT_EQ (A::outputChannelBox (panel).getText(), "playback_3");
    EXPECT_EQ (open.f.deviceStateSaves, 1);
    const auto saved = manager.createStateXml();
    ASSERT_NE (saved, nullptr);
    // The XML keeps the channel mask as a binary string, highest bit first, so the third channel
    // alone is "100".
    EXPECT_EQ (saved->getStringAttribute ("audioDeviceOutChans"), "100");

    // Back to the first pair: both its channels.
    A::outputChannelBox (panel).setSelectedItemIndex (0, juce::sendNotificationSync);
    // 0b11: both channels of the first pair.
    EXPECT_EQ (manager.getAudioDeviceSetup().outputChannels.toInteger(), 0b11);
    EXPECT_EQ (open.f.deviceStateSaves, 2);

    // The second input channel.
    A::inputChannelBox (panel).setSelectedItemIndex (1, juce::sendNotificationSync);
    // Input index 1 is capture_2 alone, bit 1.
    EXPECT_EQ (manager.getAudioDeviceSetup().inputChannels.toInteger(), 0b10);
    EXPECT_EQ (A::inputChannelBox (panel).getText(), "capture_2");

    // The device closes while the JACK server still runs; jack is declared first, so it is
    // destroyed last.
    manager.closeAudioDevice();
}

TEST (AudioMidiPanel, RowsPairsAndTheDoneButton)
{
    auto manager = tuvo::test::makeFakeDeviceManager ("Test Interface");
    OpenAudioPanel open (*manager);
    auto& panel = open.panel();

    // Labels and boxes share one grid: row i is at y = 56 + 34i and 28 high, labels span x 16–108
    // and boxes x 108–412. The BUFFER row is at y 192.
    const char* labels[] = { "INPUT DEVICE", "INPUT", "OUTPUT DEVICE", "OUTPUT", "BUFFER" };
    juce::ComboBox* boxes[] = { &A::inputDeviceBox (panel), &A::inputChannelBox (panel), &A::outputDeviceBox (panel),
                                &A::outputChannelBox (panel), &A::bufferSizeBox (panel) };
    ASSERT_EQ (A::rowLabels (panel).size(), 5u);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (A::rowLabels (panel)[(size_t) i].text, labels[i]);
        EXPECT_EQ (A::rowLabels (panel)[(size_t) i].area, juce::Rectangle<int> (16, 56 + 34 * i, 92, 28));
        EXPECT_EQ (boxes[i]->getBounds(), juce::Rectangle<int> (108, 56 + 34 * i, 304, 28)) << labels[i];
        EXPECT_EQ (boxes[i]->findColour (juce::ComboBox::arrowColourId), tuvo::theme::colour::lime);
    }
    EXPECT_EQ (A::doneButton (panel).getBounds(), juce::Rectangle<int> (584, 14, 80, 28));
    EXPECT_EQ (tuvo::TuvoLookAndFeel::styleOf (A::doneButton (panel)), tuvo::ButtonStyle::accent);
    // The times match 48 kHz: 64 samples is 1.33 ms and 256 is 5.33 ms.
    EXPECT_EQ (itemsOf (A::bufferSizeBox (panel)),
               juce::StringArray ("64 samples  (1.3 ms)", "128 samples  (2.7 ms)", "256 samples  (5.3 ms)"));

    // A bigger buffer is applied at once.
    A::bufferSizeBox (panel).setSelectedId (256, juce::sendNotificationSync);
    // The new buffer size reaches the open device at once, and the device state is saved once.
    EXPECT_EQ (manager->getCurrentAudioDevice()->getCurrentBufferSizeSamples(), 256);
    EXPECT_EQ (open.f.deviceStateSaves, 1);

    // Done closes it once the click is over, and the button reads as before.
    A::doneButton (panel).onClick();
    // onClick only asks the panel to close, so it is still there until messages are pumped. After
    // that it is gone and the setup button reads "Audio & MIDI" again.
    EXPECT_NE (A::audioMidi (open.f.ed()), nullptr);
    tuvo::test::pumpMessages();
    EXPECT_EQ (A::audioMidi (open.f.ed()), nullptr);
    EXPECT_EQ (A::setupButton (open.f.ed()).getButtonText(), "Audio & MIDI");

    // 512 samples at 44100 Hz is 11.61 ms. A rate of 0 must still give "0.0 ms".
    EXPECT_EQ (tuvo::ui::bufferSizeText (512, 44100.0), "512 samples  (11.6 ms)");
    EXPECT_EQ (tuvo::ui::bufferSizeText (512, 0.0), "512 samples  (0.0 ms)");
    // Four outputs make two pairs and no lone last entry.
    EXPECT_EQ (tuvo::ui::outputPairNames ({ "Out 1", "Out 2", "Out 3", "Out 4" }),
               juce::StringArray ("Out 1 + Out 2", "Out 3 + Out 4"));
}

TEST (AudioMidiPanel, ARefusedChangeShowsTheAlertAndWhatIsInForce)
{
    // This manager is made with 256 as its second argument, and choosing 256 below is refused.
    auto manager = tuvo::test::makeFakeDeviceManager ("Test Interface", 256);
    OpenAudioPanel open (*manager);
    auto& panel = open.panel();
    ASSERT_EQ (audioDeviceAlert(), nullptr);

    // The refused size raises the alert, and the previous 128-sample setup is reopened.
    A::bufferSizeBox (panel).setSelectedId (256, juce::sendNotificationSync);

    auto* alert = audioDeviceAlert();
    ASSERT_NE (alert, nullptr) << "the \"Audio device\" alert";
    EXPECT_EQ (open.f.deviceStateSaves, 1) << "saved anyway: what is kept is what is in force";
    // The setup that played before is back in force, and the boxes show it.
    auto* device = manager->getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_TRUE (device->isOpen());
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), 128);
    EXPECT_EQ (A::bufferSizeBox (panel).getSelectedId(), 128);
    EXPECT_EQ (A::outputDeviceBox (panel).getText(), "Test Interface");
    // The alert is modal, so it is dismissed before the test ends.
    dismissAlerts();
}

TEST (AudioMidiPanel, MidiInputsAreWatchedAndSwitched)
{
    auto manager = tuvo::test::makeFakeDeviceManager ("Test Interface");
    OpenAudioPanel open (*manager);
    auto& panel = open.panel();
    juce::Array<juce::MidiDeviceInfo> plugged;
    // The panel reads system MIDI inputs through this hook; the test edits plugged to plug and
    // unplug devices.
    panel.listMidiInputs = [&plugged] { return plugged; };

    // Looks for amber in the MIDI box's text area of a snapshot (x 456–651, y 86–117). Alpha is
    // forced to 255, so a pixel's alpha does not affect the match.
    const auto saysNoMidi = [&] {
        const auto picture = open.f.ed().createComponentSnapshot (panel.getBounds());
        for (int y = 86; y < 118; ++y)
            for (int x = 680 - 224; x < 680 - 28; ++x)
                if (picture.getPixelAt (x, y).withAlpha ((juce::uint8) 255) == tuvo::theme::colour::amber)
                    return true;
        return false;
    };

    // With nothing plugged in, there are no toggles and the amber hint shows.
    panel.rebuildMidiToggles();
    EXPECT_TRUE (A::midiToggles (panel).isEmpty());
    EXPECT_TRUE (saysNoMidi()) << "\"No MIDI devices found. Plug one in.\"";

    // Plugged in: a switch at the next look (every 1500 ms), named after the device.
    plugged.add ({ "Tapgrid", "tapgrid-1" });
    plugged.add ({ "Keys", "keys-1" });
    // midiTick runs the periodic check at once instead of waiting for it.
    A::midiTick (panel);
    ASSERT_EQ (A::midiToggles (panel).size(), 2);
    auto* tapgrid = A::midiToggles (panel)[0];
    EXPECT_EQ (tapgrid->getButtonText(), "Tapgrid");
    const auto inPanel = [&panel] (juce::Component* c) { return panel.getLocalArea (c, c->getLocalBounds()); };
    // Toggles stack 26 pixels apart, starting at y 84.
    EXPECT_EQ (inPanel (tapgrid), juce::Rectangle<int> (452, 84, 204, 24));
    EXPECT_EQ (inPanel (A::midiToggles (panel)[1]), juce::Rectangle<int> (452, 110, 204, 24));
    EXPECT_FALSE (tapgrid->getToggleState()) << "as the device manager has it";
    EXPECT_FALSE (saysNoMidi());

    // An enabled input shows its name with "ON", never the voices' "MUTED".
    tapgrid->setToggleState (true, juce::dontSendNotification);
    // Enabled, the toggle text is the upper-cased name after an ON prefix; disabled, it is the
    // name alone.
    EXPECT_EQ (tuvo::TuvoLookAndFeel::toggleTextFor (*tapgrid), juce::String::fromUTF8 ("ON \xc2\xb7 TAPGRID"));
    tapgrid->setToggleState (false, juce::dontSendNotification);
    EXPECT_EQ (tuvo::TuvoLookAndFeel::toggleTextFor (*tapgrid), "TAPGRID");

    // Switching one is saved with the device state.
    tapgrid->triggerClick();
    // triggerClick delivers the click through the message loop, so messages are pumped before the
    // save is counted.
    tuvo::test::pumpMessages();
    EXPECT_EQ (open.f.deviceStateSaves, 1);

    // More inputs than the box holds: the list scrolls inside it, and the switches make
    // room for its scroll bar.
    for (int i = 0; i < 6; ++i)
        plugged.add ({ "Port " + juce::String (i), "port-" + juce::String (i) });
    // The eighth toggle ends 206 pixels down, beyond the 134-pixel viewport, so the list scrolls.
    A::midiTick (panel);
    ASSERT_EQ (A::midiToggles (panel).size(), 8);
    auto* list = A::midiToggles (panel)[0]->findParentComponentOfClass<juce::Viewport>();
    ASSERT_NE (list, nullptr);
    EXPECT_EQ (list->getBounds(), juce::Rectangle<int> (452, 84, 204, 134));
    EXPECT_LE (list->getBottom(), 240 - 16) << "inside the MIDI box";
    EXPECT_TRUE (list->getVerticalScrollBar().isVisible());
    // Inside the viewport, the toggles are 194 wide, ten less than the list, which leaves room for
    // the scroll bar.
    EXPECT_EQ (A::midiToggles (panel)[7]->getBounds(), juce::Rectangle<int> (0, 7 * 26, 194, 24));
    // Back to Tapgrid and Keys before the unchanged-list check.
    plugged.removeRange (2, 6);
    A::midiTick (panel);

    // The same list again changes nothing; unplugged, the text comes back.
    A::midiToggles (panel)[0]->getProperties().set ("seen", true);
    A::midiTick (panel);
    EXPECT_TRUE (A::midiToggles (panel)[0]->getProperties().contains ("seen")) << "the switches were not rebuilt";
    plugged.clear();
    A::midiTick (panel);
    EXPECT_TRUE (A::midiToggles (panel).isEmpty());
    EXPECT_TRUE (saysNoMidi());

    // The app's own JACK port, while its device runs: after the system's inputs, on as the
    // app has it, and switched through the app.
    std::vector<tuvo::ui::AppMidiInput> own { { "JACK midi_in", "jackMidiInput", true } };
    juce::StringArray switched;
    // The app's own input is listed after system inputs and switched through enableAppMidiInput.
    // Here that hook records each call and updates own, so the next listing agrees.
    panel.listAppMidiInputs = [&own] { return own; };
    panel.enableAppMidiInput = [&] (const juce::String& id, bool on) {
        switched.add (id + (on ? " on" : " off"));
        own[0].enabled = on;
    };
    plugged.add ({ "Keys", "keys-1" });
    A::midiTick (panel);
    ASSERT_EQ (A::midiToggles (panel).size(), 2);
    auto* jackPort = A::midiToggles (panel)[1];
    EXPECT_EQ (jackPort->getButtonText(), "JACK midi_in");
    EXPECT_TRUE (jackPort->getToggleState());
    EXPECT_EQ (tuvo::TuvoLookAndFeel::toggleTextFor (*jackPort), juce::String::fromUTF8 ("ON \xc2\xb7 JACK MIDI_IN"));
    const int savesBefore = open.f.deviceStateSaves;
    jackPort->triggerClick();
    tuvo::test::pumpMessages();
    // Clicking the enabled port asks to turn it off, and the change is saved like a system
    // input's.
    EXPECT_EQ (switched, juce::StringArray ("jackMidiInput off"));
    EXPECT_EQ (open.f.deviceStateSaves, savesBefore + 1);

    // The device stopped (or is not JACK): the port goes from the list.
    own.clear();
    // With no app inputs and no system inputs, the list empties and the hint returns.
    plugged.clear();
    A::midiTick (panel);
    EXPECT_TRUE (A::midiToggles (panel).isEmpty());
    EXPECT_TRUE (saysNoMidi());
}
} // namespace

namespace
{
/** Whether the panel's line under its title is drawn in amber (a warning), not muted. */
bool headingWarns (tuvo::ui::AudioMidiPanel& panel)
{
    // Paints the whole panel into a cleared ARGB image and scans the strip under the title (x
    // 16–415, y 34–47) for amber.
    juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
    juce::Graphics g (image);
    panel.paintEntireComponent (g, false);
    for (int y = 34; y < 48; ++y)
        for (int x = 16; x < 416; ++x)
            if (image.getPixelAt (x, y).withAlpha ((juce::uint8) 255) == tuvo::theme::colour::amber)
                return true;
    return false;
}
} // namespace

TEST (AudioMidiPanel, NoDeviceToChooseIsExplained)
{
    // A device type without a single device (no JACK server, no sound card).
    juce::AudioDeviceManager empty;
    // A device type with no device names at all.
    empty.addAudioDeviceType (std::make_unique<tuvo::test::FakeAudioDeviceType> (juce::StringArray {}));
    empty.setCurrentAudioDeviceType (empty.getAvailableDeviceTypes()[0]->getTypeName(), false);
    {
        // In this inner scope, the first editor and its panel are destroyed before the second one
        // is built on another manager.
        OpenAudioPanel open (empty);
        EXPECT_EQ (A::inputDeviceBox (open.panel()).getNumItems(), 0);
        EXPECT_TRUE (headingWarns (open.panel())) << "\"No audio devices found. ...\"";
    }

    // Devices there, none open: the heading says to pick one; open, it does not warn.
    auto manager = tuvo::test::makeFakeDeviceManager ("Test Interface");
    // Devices are available but none is open, which the heading must also warn about.
    manager->closeAudioDevice();
    OpenAudioPanel open (*manager);
    EXPECT_TRUE (headingWarns (open.panel()));
    open.panel().applyDevice (true); // the first input device, as picked in its box
    ASSERT_NE (manager->getCurrentAudioDevice(), nullptr);
    EXPECT_FALSE (headingWarns (open.panel()));
}
