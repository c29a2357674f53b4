#pragma once

#include <juce_data_structures/juce_data_structures.h>

/*  Where Chordwell keeps its files. This is the one place that knows the platform's
    conventions: on macOS the Application Support and Music folders, on Linux the XDG
    base directories ($XDG_CONFIG_HOME, default ~/.config, and the XDG music folder).
    Everything else asks these functions and never builds a user path itself.
*/
namespace tuvo::platform
{
/** The folder that holds per-user configuration: ~/Library/Application Support on
    macOS, $XDG_CONFIG_HOME (default ~/.config) on Linux. Any thread. */
juce::File userConfigRoot();

/** The value for juce::PropertiesFile::Options::folderName that puts the application
    settings file where this platform wants it: empty on macOS (the file sits directly
    in Application Support), the absolute "<config>/Chordwell" folder on Linux. */
juce::String applicationSettingsFolderName();

/** The same for the maker's shared folder that holds the user-interface preferences:
    "Tuvo" on macOS, the absolute "<config>/Tuvo" folder on Linux. */
juce::String vendorSettingsFolderName();

/** Options for one of our settings files: per user, key names compared exactly, XML,
    saved 3000 ms after a change, no process lock, in `folderName` (one of the two above)
    and, on macOS, under Application Support. */
juce::PropertiesFile::Options settingsFileOptions (const juce::String& applicationName, const juce::String& filenameSuffix,
                                                   const juce::String& folderName);

/** The shared file of learned MIDI mappings, one per user account. Any thread. */
juce::File sharedMappingFile();

/** The folder in which recorded takes are written ("Chordwell" in the user's music
    folder). It may not exist yet. Any thread. */
juce::File takesFolder();
} // namespace tuvo::platform
