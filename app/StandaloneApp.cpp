#include "StandaloneApp.h"

#include "AudioDeviceFallback.h"
#include "CommandLine.h"
#include "WindowSetup.h"
#include "editor/EditorEnvironment.h"
#include "engine/PluginProcessor.h"
#include "engine/platform/PlatformPaths.h"
#include "engine/platform/SettingsFileCheck.h"
#include "jack/JackAudio.h"
#include "platform/DisplayCheck.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <iostream>

namespace tuvo
{
namespace
{
const juce::Colour windowBackground { 0xff0c0b25 };
constexpr int preferredBufferSize = 128;
} // namespace

StandaloneApp::StandaloneApp()
{
    appProperties.setStorageParameters (settingsOptions());
}

StandaloneApp::~StandaloneApp() = default;

juce::PropertiesFile::Options StandaloneApp::settingsOptions()
{
    return platform::settingsFileOptions ("Chordwell", ".settings", platform::applicationSettingsFolderName());
}

bool StandaloneApp::moreThanOneInstanceAllowed()
{
#if JUCE_MAC
    return false;
#else
    return true;
#endif
}

void StandaloneApp::leave (const juce::String& message, int exitCode, bool toStandardError)
{
    (toStandardError ? std::cerr : std::cout) << message << std::flush;
    setApplicationReturnValue (exitCode);
    quit();
}

void StandaloneApp::initialise (const juce::String&)
{
    const auto request = parseLaunchArguments (getCommandLineParameterArray());

    switch (request.kind)
    {
        case LaunchRequest::Kind::help: return leave (appUsageText (startedProgramName()), 0, false);
        case LaunchRequest::Kind::version: return leave ("Chordwell " + getApplicationVersion() + "\n", 0, false);
        case LaunchRequest::Kind::error: return leave ("Chordwell: " + request.error + "\n", 2, true);
        case LaunchRequest::Kind::run: break;
    }

    if (const auto problem = platform::displayProblem(); problem.isNotEmpty())
        return leave ("Chordwell: " + problem + "\n", 1, true);

#if ! JUCE_MAC
    const auto settingsFolder = juce::File (platform::applicationSettingsFolderName());
    instance = std::make_unique<platform::SingleInstance> (platform::SingleInstance::lockFolders (settingsFolder),
                                                           [this] { bringWindowForward(); });
    if (instance->getNote().isNotEmpty())
        std::cerr << "Chordwell: " << instance->getNote() << std::endl;

    if (instance->getOutcome() == platform::SingleInstance::Outcome::anotherIsRunning)
    {
        const bool answered = instance->askRunningInstanceToComeForward();
        instance = nullptr;
        return leave (answered ? "Chordwell is already running; its window was brought to the front.\n"
                               : "Chordwell is already running.\n",
                      0, true);
    }
#endif

    // JUCE would parse a damaged file unchecked, or replace it on its next save.
    platform::setAsideIfDamaged (settingsOptions().getDefaultFile());

    auto* settings = appProperties.getUserSettings();

    if (! settings->containsKey ("shouldMuteInput"))
        settings->setValue ("shouldMuteInput", false);

    juce::AudioDeviceManager::AudioDeviceSetup preferredSetup;
    preferredSetup.sampleRate = 0.0;
    preferredSetup.bufferSize = preferredBufferSize;

    // Editors reach the device manager (headphone warning, audio/MIDI panel) through
    // the window, which exists only while the app runs.
    ui::EditorEnvironment::setStandaloneDevices (
        [this]() -> juce::AudioDeviceManager* {
            if (mainWindow != nullptr)
                if (auto* holder = mainWindow->getPluginHolder())
                    return &holder->deviceManager;
            return nullptr;
        },
        [this] {
            if (mainWindow != nullptr)
                if (auto* holder = mainWindow->getPluginHolder())
                    holder->saveAudioDeviceState();
        });

    // The window builds the standalone holder: it creates the processor, opens the
    // devices (or the saved "audioSetup"), restores "filterState", starts audio and
    // polls for new MIDI inputs every 500 ms.
    mainWindow = std::make_unique<juce::StandaloneFilterWindow> ("Chordwell", windowBackground, settings, false,
                                                                 juce::String(), &preferredSetup,
                                                                 juce::Array<juce::StandalonePluginHolder::PluginInOuts>(),
                                                                 true);

    if (auto* holder = mainWindow->getPluginHolder())
    {
        useOwnJackBackEnd (*holder, *settings, preferredSetup);
        fallBackToDefaultDeviceIfSilent (holder->deviceManager, holder->getNumInputChannels(),
                                         holder->getNumOutputChannels(), preferredSetup);
    }

    mainWindow->setUsingNativeTitleBar (true);
    // The window was sized for JUCE's own title bar and border; fit it to the editor again
    // (below the muted-input notice when that shows), keeping a first window centred.
    if (auto* holder = mainWindow->getPluginHolder())
    {
        if (auto* editor = holder->processor->getActiveEditor())
        {
            const auto centre = mainWindow->getBounds().getCentre();
            mainWindow->setContentComponentSize (editor->getWidth(), editor->getBottom());
            if (! settings->containsKey ("windowX"))
                mainWindow->setCentrePosition (centre);
        }
    }
    hideOptionsButtons (*mainWindow);
    mainWindow->setVisible (true);

    if (auto* holder = mainWindow->getPluginHolder())
        deviceReopener = std::make_unique<DeviceReopener> (holder->deviceManager);
}

void StandaloneApp::useOwnJackBackEnd (juce::StandalonePluginHolder& holder, juce::PropertiesFile& settings,
                                       const juce::AudioDeviceManager::AudioDeviceSetup& preferredSetup)
{
    // JUCE's own JACK back end is left out of the build; this one has the app's MIDI port
    // and no unused input ports. The holder opened its devices before there was a way in,
    // so a JACK setup is opened again now that the back end is there.
    auto type = std::make_unique<jack::JackDeviceType> (getApplicationName());
    auto* jackType = type.get();
    jackType->getMidiInput().setEnabled (settings.getBoolValue (jackMidiKey, true));
    jackType->scanForDevices();

    auto& manager = holder.deviceManager;
    manager.addAudioDeviceType (std::move (type));

    const auto saved = settings.getXmlValue ("audioSetup");
    const bool savedJack = saved != nullptr && saved->getStringAttribute ("deviceType") == "JACK";
    const bool jackRuns = ! jackType->getDeviceNames (false).isEmpty();

    if (savedJack && jackRuns)
        holder.reloadAudioDeviceState (true, {}, &preferredSetup);
    else if (saved == nullptr && jackRuns)
        manager.setCurrentAudioDeviceType ("JACK", true); // a running JACK server comes first

    if (auto* chordwell = dynamic_cast<ChordwellPluginAudioProcessor*> (holder.processor.get()))
        chordwell->setBlockMidiSource (&jackType->getMidiInput());

    // The JACK MIDI port in the audio/MIDI panel, while a JACK device runs.
    ui::EditorEnvironment::setStandaloneMidiInputs (
        [this, jackType]() -> std::vector<ui::AppMidiInput> {
            auto* holderNow = mainWindow != nullptr ? mainWindow->getPluginHolder() : nullptr;
            if (holderNow == nullptr || holderNow->deviceManager.getCurrentAudioDeviceType() != "JACK"
                || holderNow->deviceManager.getCurrentAudioDevice() == nullptr)
                return {};
            return { { "JACK midi_in", jackMidiKey, jackType->getMidiInput().isEnabled() } };
        },
        [this, jackType] (const juce::String&, bool enabled) {
            jackType->getMidiInput().setEnabled (enabled);
            appProperties.getUserSettings()->setValue (jackMidiKey, enabled);
        });
}

void StandaloneApp::bringWindowForward()
{
    if (mainWindow == nullptr)
        return;

    mainWindow->setMinimised (false);
    mainWindow->toFront (true);
}

void StandaloneApp::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        if (auto* holder = mainWindow->getPluginHolder())
            holder->savePluginState();

    quit();
}

void StandaloneApp::shutdown()
{
    deviceReopener = nullptr;
    ui::EditorEnvironment::setStandaloneMidiInputs ({}, {});
    if (mainWindow != nullptr)
        if (auto* holder = mainWindow->getPluginHolder())
            if (auto* chordwell = dynamic_cast<ChordwellPluginAudioProcessor*> (holder->processor.get()))
                chordwell->setBlockMidiSource (nullptr);
    mainWindow = nullptr;
    ui::EditorEnvironment::setStandaloneDevices ({}, {});
    appProperties.saveIfNeeded();
    instance = nullptr;
}
} // namespace tuvo

// JUCE's standalone entry point asks for the application here.
juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new tuvo::StandaloneApp();
}
