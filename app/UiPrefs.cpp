#include "UiPrefs.h"

#include "engine/platform/PlatformPaths.h"

namespace tuvo::ui
{
juce::PropertiesFile::Options uiPrefsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "plugin_ui";
    options.filenameSuffix = "settings";
    options.folderName = platform::vendorSettingsFolderName();
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

std::unique_ptr<juce::PropertiesFile> openUiPrefs()
{
    return std::make_unique<juce::PropertiesFile> (uiPrefsOptions());
}
} // namespace tuvo::ui
