/*
 * Tests for the UI preferences store returned by ui::openUiPrefs. Each test runs inside a
 * test::ScopedHome, so the settings file is looked for under home.root. The tests check four
 * things: where the file lands, that absent keys give the caller's default without creating the
 * file, that a saved value reaches a later open while an already open object keeps its own copy,
 * and that an unparsable or damaged file reads as empty, with the damaged one kept beside it as
 * plugin_ui.settings.bad.
 */
#include "engine/platform/UiPrefs.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>

namespace tuvo
{
TEST (UiPrefs, FileLivesInTheVendorFolderOfTheConfigRoot)
{
    test::ScopedHome home;
    EXPECT_EQ (ui::openUiPrefs()->getFile(), home.root.getChildFile ("config/Tuvo/plugin_ui.settings"));
}

TEST (UiPrefs, MissingKeysReadAsTheirDefaults)
{
    test::ScopedHome home;
    const auto prefs = ui::openUiPrefs();

    // Each getter's fallback is the value that counts as the default, so these only pass if the
    // keys are absent from the store.
    EXPECT_FALSE (prefs->getBoolValue (ui::prefs::musicalTyping, false));
    EXPECT_FALSE (prefs->getBoolValue (ui::prefs::standaloneAudioDone, false));
    EXPECT_FALSE (prefs->getBoolValue (ui::prefs::onboardingDone, false));
    EXPECT_EQ (prefs->getIntValue (ui::prefs::setupDaw, 0), 0);
    EXPECT_FALSE (prefs->getFile().exists()) << "reading never creates the file";
}

TEST (UiPrefs, AValueSavedByOneOpenIsSeenByTheNext)
{
    test::ScopedHome home;

    struct Case
    {
        const char* key;
        juce::var value;
    };
    // Each case writes through one open object and drops it before checking through a fresh open;
    // setupDaw stores an int (1) rather than a bool.
    for (const auto& c : { Case { ui::prefs::musicalTyping, true }, Case { ui::prefs::standaloneAudioDone, true },
                           Case { ui::prefs::onboardingDone, true }, Case { ui::prefs::setupDaw, 1 } })
    {
        {
            auto writer = ui::openUiPrefs();
            writer->setValue (c.key, c.value);
            ASSERT_TRUE (writer->saveIfNeeded()) << c.key;
        }

        const auto reader = ui::openUiPrefs();
        // getValue returns text, so the expected var goes through toString to compare in the same
        // form, for bools and ints alike.
        EXPECT_EQ (reader->getValue (c.key), c.value.toString()) << c.key;
    }

    // Each open reads the file afresh, so a later writer's change reaches an earlier key's reader.
    auto first = ui::openUiPrefs();
    {
        auto second = ui::openUiPrefs();
        second->setValue (ui::prefs::musicalTyping, false);
        second->saveIfNeeded();
    }
    // first was opened before second saved, so its in-memory copy still holds the true written by
    // the loop above.
    EXPECT_TRUE (first->getBoolValue (ui::prefs::musicalTyping, false)) << "an open object keeps its copy";
    EXPECT_FALSE (ui::openUiPrefs()->getBoolValue (ui::prefs::musicalTyping, true));
}

TEST (UiPrefs, AnUnreadableFileReadsAsDefaults)
{
    test::ScopedHome home;
    const auto file = ui::openUiPrefs()->getFile();
    file.create();
    file.replaceWithText ("this is not XML <<<");

    const auto prefs = ui::openUiPrefs();
    EXPECT_FALSE (prefs->getBoolValue (ui::prefs::onboardingDone, false));
    EXPECT_EQ (prefs->getIntValue (ui::prefs::setupDaw, 0), 0);
}
TEST (UiPrefs, ADamagedFileIsSetAsideAndReadsAsEmpty)
{
    test::ScopedHome home;
    const auto file = home.root.getChildFile ("config/Tuvo/plugin_ui.settings");
    // One opening tag followed by 60000 unclosed <VALUE> tags, nested that deep if parsed; the
    // file is expected to read as empty and to be copied unchanged to the .bad sibling.
    const auto damaged = "<PROPERTIES>" + juce::String::repeatedString ("<VALUE>", 60000);
    file.getParentDirectory().createDirectory();
    file.replaceWithText (damaged);

    const auto prefs = ui::openUiPrefs();
    EXPECT_FALSE (prefs->getBoolValue (ui::prefs::musicalTyping, false));
    EXPECT_EQ (file.getSiblingFile ("plugin_ui.settings.bad").loadFileAsString(), damaged);
}
} // namespace tuvo
