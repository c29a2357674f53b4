#pragma once

#include "DeviceReopener.h"
#include "platform/SingleInstance.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace juce
{
class StandaloneFilterWindow;
class StandalonePluginHolder;
} // namespace juce

namespace tuvo
{
/*  The standalone desktop application: a single instance that owns the application
    settings file and the main window. The window owns JUCE's standalone holder, which
    owns the audio device manager and the one processor.

    Start-up answers --help and --version, checks that a window can be opened and that
    this user runs no other copy, sets a damaged settings file aside, opens the
    settings, builds the window (which creates the holder, opens the default devices at
    a 128-sample buffer, restores "filterState" and starts audio), falls back to the
    default devices if the saved ones give no output, hides JUCE's "Options" button,
    shows the window and from then on reopens the audio device when it stops. Quitting saves the processor state; shutdown destroys the window
    and writes the settings file. Everything here runs on the message thread.
*/
class StandaloneApp final : public juce::JUCEApplication
{
public:
    StandaloneApp();
    ~StandaloneApp() override;

    const juce::String getApplicationName() override { return "Chordwell"; }
    const juce::String getApplicationVersion() override { return CHORDWELL_VERSION_STRING; }

    /** One instance per user. JUCE's own check (one lock file for the whole machine,
        and no way to reach the running copy) is used on macOS only; elsewhere
        initialise() makes the check per user. */
    bool moreThanOneInstanceAllowed() override;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String&) override {}
    void systemRequestedQuit() override;

    /** The options of the application settings file ("Chordwell.settings", XML, saved
        3000 ms after a change). */
    static juce::PropertiesFile::Options settingsOptions();

private:
    /** Prints the message and ends the app with the exit code before anything opened. */
    void leave (const juce::String& message, int exitCode, bool toStandardError);
    void bringWindowForward();
    /** Puts the app's own JACK back end beside ALSA, opens a JACK setup with it, and lets
        its MIDI input reach the processor. */
    void useOwnJackBackEnd (juce::StandalonePluginHolder& holder, juce::PropertiesFile& settings,
                            const juce::AudioDeviceManager::AudioDeviceSetup& preferredSetup);

    /** The settings key of the JACK MIDI input's switch. */
    static constexpr const char* jackMidiKey = "jackMidiInput";

    juce::ApplicationProperties appProperties;
    std::unique_ptr<platform::SingleInstance> instance;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    std::unique_ptr<DeviceReopener> deviceReopener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneApp)
};
} // namespace tuvo
