/*
 * On Linux, checks where the platform helpers place configuration, the shared mapping file and
 * takes, with ScopedHome pointing the home at a temporary root. The config root follows
 * XDG_CONFIG_HOME only when the value is absolute, and otherwise falls back to .config under the
 * home. The takes folder comes from XDG_MUSIC_DIR in user-dirs.dirs, with $HOME expanded, and
 * defaults to Music.
 */
#include "engine/platform/PlatformPaths.h"

#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>

namespace tuvo
{
#if JUCE_LINUX
TEST (PlatformPaths, FilesFollowXdgConfigHome)
{
    test::ScopedHome home;
    const auto config = home.root.getChildFile ("config");

    // Under ScopedHome the config root is root/config, and both settings folder names come back as
    // absolute paths beneath it.
    EXPECT_EQ (platform::userConfigRoot(), config);
    EXPECT_EQ (platform::sharedMappingFile(), config.getChildFile ("Tuvo/midi_mappings.tuvomap"));
    EXPECT_EQ (juce::File (platform::applicationSettingsFolderName()), config.getChildFile ("Chordwell"));
    EXPECT_EQ (juce::File (platform::vendorSettingsFolderName()), config.getChildFile ("Tuvo"));
}

TEST (PlatformPaths, ConfigFallsBackToDotConfigWhenUnsetOrRelative)
{
    test::ScopedHome home;

    home.unset ("XDG_CONFIG_HOME");
    EXPECT_EQ (platform::userConfigRoot(), home.root.getChildFile (".config"));

    // A relative value is treated like an unset one, not resolved against the working directory.
    home.set ("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ (platform::userConfigRoot(), home.root.getChildFile (".config"));
}

TEST (PlatformPaths, TakesGoToTheXdgMusicFolder)
{
    test::ScopedHome home;
    EXPECT_EQ (platform::takesFolder(), home.root.getChildFile ("Music/Chordwell"));

    const auto config = home.root.getChildFile ("config");
    config.createDirectory();
    // The music entry is quoted, holds a space and uses $HOME, so the result shows the quotes
    // stripped and the variable expanded.
    config.getChildFile ("user-dirs.dirs").replaceWithText ("# written by xdg-user-dirs-update\n"
                                                            "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                            "XDG_MUSIC_DIR=\"$HOME/Audio files\"\n");
    EXPECT_EQ (platform::takesFolder(), home.root.getChildFile ("Audio files/Chordwell"));
}
#endif
} // namespace tuvo
