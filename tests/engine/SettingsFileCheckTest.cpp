/*
 * Classifies a settings file before it is loaded: inspectSettingsFile reports usable, damaged,
 * missing or directory. setAsideIfDamaged moves a damaged file to the single .bad sibling that
 * setAsideFileFor names, and leaves a usable file untouched. Each case gets its own temporary
 * folder, so no file from an earlier case affects the next.
 */
#include "engine/platform/SettingsFileCheck.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/XmlFixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tuvo
{
namespace
{
using platform::SettingsFileState;

/** A temporary folder with a settings file in it for one test. */
struct SettingsFolder
{
    test::TemporaryFolder folder { "chordwell-settings" };
    juce::File file = folder.file ("Chordwell.settings");
};

juce::String properties (const juce::String& values)
{
    // Wraps the entries in the header and a PROPERTIES root; the cases show that any other root
    // counts as damaged.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n" + values + "</PROPERTIES>\n";
}
} // namespace

TEST (SettingsFileCheck, TellsUsableFromDamagedFiles)
{
    struct Case
    {
        const char* label;
        juce::String content;
        SettingsFileState expected;
    };
    // Each of the 150,000 entries is 28 bytes, about 4.2 MB in all, and is refused; a 400,000-byte
    // value stays usable, so the size limit lies between these two.
    const Case cases[] = {
        { "what JUCE writes",
          properties ("  <VALUE name=\"shouldMuteInput\" val=\"0\"/>\n"
                      "  <VALUE name=\"audioSetup\">\n    <DEVICESETUP deviceType=\"JACK\"/>\n  </VALUE>\n"),
          SettingsFileState::usable },
        { "empty properties", properties (""), SettingsFileState::usable },
        { "not XML", "this is not XML <<<", SettingsFileState::damaged },
        { "another root", "<SETTINGS/>", SettingsFileState::damaged },
        { "nested 50,000 deep", properties ("<VALUE name=\"audioSetup\">" + test::nestedXml ("DEVICESETUP", 50000) + "</VALUE>"),
          SettingsFileState::damaged },
        { "a value holding deeply nested XML",
          properties ("<VALUE name=\"audioSetup\" val=\"" + juce::String::repeatedString ("&lt;a&gt;", 5000) + "\"/>"),
          SettingsFileState::damaged },
        { "an empty file", "", SettingsFileState::damaged },
        // Well-formed, but far more than the program ever writes: refused before parsing.
        { "150,000 plain entries (over 4 MB)",
          properties (juce::String::repeatedString ("  <VALUE name=\"k\" val=\"0\"/>\n", 150000)), SettingsFileState::damaged },
        { "a large state, still a few hundred kilobytes",
          properties ("<VALUE name=\"filterState\" val=\"" + juce::String::repeatedString ("A", 400000) + "\"/>"),
          SettingsFileState::usable },
    };

    for (const auto& c : cases)
    {
        SettingsFolder settings;
        settings.file.replaceWithText (c.content);
        EXPECT_EQ (platform::inspectSettingsFile (settings.file), c.expected) << c.label;
    }

    SettingsFolder other;
    EXPECT_EQ (platform::inspectSettingsFile (other.file), SettingsFileState::missing);
    other.file.createDirectory();
    EXPECT_EQ (platform::inspectSettingsFile (other.file), SettingsFileState::directory);
    // The directory must be removed before mkfifo can create a FIFO at the same path.
    other.file.deleteRecursively();
    ASSERT_EQ (::mkfifo (other.file.getFullPathName().toRawUTF8(), 0600), 0);
    // Reading a FIFO with no writer would block, so it must be judged without being read.
    EXPECT_EQ (platform::inspectSettingsFile (other.file), SettingsFileState::damaged) << "a FIFO, not read";
}

TEST (SettingsFileCheck, ADamagedFileIsKeptAsOneBadCopyAndOthersStay)
{
    SettingsFolder settings;
    const auto bad = settings.folder.file ("Chordwell.settings.bad");
    EXPECT_EQ (platform::setAsideFileFor (settings.file), bad);

    // Two damaged files in turn: each is moved away, and the single .bad copy is overwritten by
    // the latest.
    for (const juce::String damaged : { "first damage", "second damage" })
    {
        settings.file.replaceWithText (damaged);
        EXPECT_TRUE (platform::setAsideIfDamaged (settings.file));
        EXPECT_FALSE (settings.file.exists());
        EXPECT_EQ (bad.loadFileAsString(), damaged) << "one copy, replaced each time";
    }

    const auto usable = properties ("  <VALUE name=\"windowX\" val=\"40\"/>\n");
    // Written with "\n" line endings and no Unicode header, so the reloaded text compares byte for
    // byte with the string.
    settings.file.replaceWithText (usable, false, false, "\n");
    EXPECT_FALSE (platform::setAsideIfDamaged (settings.file));
    EXPECT_EQ (settings.file.loadFileAsString(), usable);
    // Setting aside nothing leaves the earlier .bad copy as it was.
    EXPECT_EQ (bad.loadFileAsString(), "second damage");
}
} // namespace tuvo
