/*
 * Gives the options of the plug-in UI preferences file in the vendor settings folder and opens a
 * PropertiesFile with them.
 */
#include "UiPrefs.h"

#include "engine/platform/PlatformPaths.h"

namespace tuvo::ui
{
juce::PropertiesFile::Options uiPrefsOptions()
{
    return platform::settingsFileOptions ("plugin_ui", "settings", platform::vendorSettingsFolderName());
}

std::unique_ptr<juce::PropertiesFile> openUiPrefs()
{
    return std::make_unique<juce::PropertiesFile> (uiPrefsOptions());
}
} // namespace tuvo::ui
