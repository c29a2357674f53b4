#include "StandaloneApp.h"

#include "WindowSetup.h"
#include "engine/platform/PlatformPaths.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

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

void StandaloneApp::initialise (const juce::String&)
{
    auto* settings = appProperties.getUserSettings();

    if (! settings->containsKey ("shouldMuteInput"))
        settings->setValue ("shouldMuteInput", false);

    juce::AudioDeviceManager::AudioDeviceSetup preferredSetup;
    preferredSetup.sampleRate = 0.0;
    preferredSetup.bufferSize = preferredBufferSize;

    // The window builds the standalone holder: it creates the processor, opens the
    // devices (or the saved "audioSetup"), restores "filterState", starts audio and
    // polls for new MIDI inputs every 500 ms.
    mainWindow = std::make_unique<juce::StandaloneFilterWindow> ("Chordwell", windowBackground, settings, false,
                                                                 juce::String(), &preferredSetup,
                                                                 juce::Array<juce::StandalonePluginHolder::PluginInOuts>(),
                                                                 true);

    mainWindow->setUsingNativeTitleBar (true);
    hideOptionsButtons (*mainWindow);
    mainWindow->setVisible (true);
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
    mainWindow = nullptr;
    appProperties.saveIfNeeded();
}
} // namespace tuvo

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new tuvo::StandaloneApp();
}
