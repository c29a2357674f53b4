/*
 * Works out where per-user settings, the shared MIDI mapping file and recorded takes live, with
 * compile-time branches for macOS, Linux/BSD and other platforms. userConfigRoot is the base that
 * the settings folder names and the mapping file derive from. On Linux and BSD that base comes
 * from XDG_CONFIG_HOME, else ~/.config, and the takes folder comes from the music entry in that
 * root's user-dirs file. settingsFileOptions only fills in a PropertiesFile options struct, whose
 * folder name the caller takes from one of the two folder-name functions.
 */
#include "PlatformPaths.h"

#include "engine/Utf8.h"

#include <cstdlib>
#include <cstring>

namespace tuvo::platform
{
namespace
{
#if JUCE_LINUX || JUCE_BSD
juce::File homeFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

/** An XDG base directory from the environment, used only when it is an absolute path. */
juce::File xdgFolderFromEnvironment (const char* variable, const juce::File& fallback)
{
    // An unset variable, a value that is not valid UTF-8, or a relative value falls back, so
    // XDG_CONFIG_HOME=config gives ~/.config.
    if (const char* value = std::getenv (variable); value != nullptr && isValidUtf8 (value, std::strlen (value)))
    {
        const auto path = juce::String::fromUTF8 (value);

        if (juce::File::isAbsolutePath (path))
            return juce::File (path);
    }

    return fallback;
}

/** Reads XDG_MUSIC_DIR from <config>/user-dirs.dirs, as xdg-user-dirs writes it. */
juce::File xdgMusicFolder()
{
    juce::StringArray lines;
    // The file is looked up under userConfigRoot, so it follows XDG_CONFIG_HOME just as the
    // settings do.
    userConfigRoot().getChildFile ("user-dirs.dirs").readLines (lines);

    for (const auto& rawLine : lines)
    {
        const auto line = rawLine.trimStart();

        if (! line.startsWith ("XDG_MUSIC_DIR="))
            continue;

        // Only the literal $HOME is expanded: "$HOME/Songs" becomes <home>/Songs, while
        // ${HOME}/Songs or ~/Songs stays relative and is passed over, leaving later lines or the
        // fallback to decide.
        const auto value = line.fromFirstOccurrenceOf ("=", false, false).trim().unquoted().replace ("$HOME", homeFolder().getFullPathName());

        if (juce::File::isAbsolutePath (value))
            return juce::File (value);
    }

    return homeFolder().getChildFile ("Music");
}
#endif
} // namespace

juce::File userConfigRoot()
{
#if JUCE_MAC
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Application Support");
#elif JUCE_LINUX || JUCE_BSD
    return xdgFolderFromEnvironment ("XDG_CONFIG_HOME", homeFolder().getChildFile (".config"));
#else
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
#endif
}

juce::String applicationSettingsFolderName()
{
#if JUCE_MAC
    return {};
#else
    return userConfigRoot().getChildFile ("Chordwell").getFullPathName();
#endif
}

juce::String vendorSettingsFolderName()
{
#if JUCE_MAC
    return "Tuvo";
#else
    return userConfigRoot().getChildFile ("Tuvo").getFullPathName();
#endif
}

juce::PropertiesFile::Options settingsFileOptions (const juce::String& applicationName, const juce::String& filenameSuffix,
                                                   const juce::String& folderName)
{
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = filenameSuffix;
    options.folderName = folderName;
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

juce::File sharedMappingFile()
{
    return userConfigRoot().getChildFile ("Tuvo").getChildFile ("midi_mappings.tuvomap");
}

juce::File takesFolder()
{
#if JUCE_LINUX || JUCE_BSD
    // Only this branch reads the user-dirs file; other platforms take the music folder from JUCE.
    return xdgMusicFolder().getChildFile ("Chordwell");
#else
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("Chordwell");
#endif
}
} // namespace tuvo::platform
