/*
 * Builds the preferences file's options and opens the file afresh, moving a damaged one aside
 * first.
 */
#include "UiPrefs.h"

#include "engine/platform/PlatformPaths.h"
#include "engine/platform/SettingsFileCheck.h"

namespace tuvo::ui
{
juce::PropertiesFile::Options uiPrefsOptions()
{
    return platform::settingsFileOptions ("plugin_ui", "settings", platform::vendorSettingsFolderName());
}

std::unique_ptr<juce::PropertiesFile> openUiPrefs()
{
    JUCE_ASSERT_MESSAGE_THREAD // its delayed save is a timer
        const auto options = uiPrefsOptions();
    // This runs before the PropertiesFile is built, because building it reads the file.
    platform::setAsideIfDamaged (options.getDefaultFile());
    return std::make_unique<juce::PropertiesFile> (options);
}
} // namespace tuvo::ui
