/*
 * Tests the desktop launch helpers against a fake launcher program placed under a scoped home
 * directory; the fake records the arguments it receives in a log file. The first test passes an
 * address and a file path full of shell syntax and checks that each arrives as one untouched
 * argument. The second checks that every helper reports failure when no launcher is on PATH, and
 * that only web addresses are handed to the launcher.
 */
#include "editor/platform/DesktopLaunch.h"
#include "tests/support/FakeProgram.h"

#include <gtest/gtest.h>

namespace
{
using namespace tuvo::platform;

TEST (DesktopLaunch, AddressesAndPathsReachTheLauncherAsOneArgument)
{
    tuvo::test::ScopedHome home;
    tuvo::test::FakeProgram launcher (home, "xdg-open");

    // A download address from the network: no shell ever sees it.
    const juce::String address = "https://store.example/a;touch ${HOME}/pwned&b=$(id)`id`";
    ASSERT_TRUE (openInBrowser (address));
    EXPECT_EQ (launcher.arguments(), juce::StringArray (address));
    // Had a shell interpreted the address, its touch command would have created this file.
    EXPECT_FALSE (home.root.getChildFile ("pwned").exists());

    const auto folder = home.root.getChildFile ("Rock & Roll $(x)");
    folder.createDirectory();
    const auto take = folder.getChildFile ("Take 1.wav");
    take.create();
    // Clearing the log from the browser call leaves arguments() showing only the reveal call.
    launcher.log.deleteFile();
    ASSERT_TRUE (revealInFileManager (take));
    // Revealing a file passes its containing folder to the launcher, not the file itself.
    EXPECT_EQ (launcher.arguments(), juce::StringArray (folder.getFullPathName()));
}

TEST (DesktopLaunch, FailuresAreReported)
{
    tuvo::test::ScopedHome home;
    home.set ("PATH", home.root.getFullPathName()); // no xdg-open anywhere

    EXPECT_FALSE (openInBrowser ("https://tuvo.audio/pages/setup"));
    EXPECT_FALSE (revealInFileManager (home.root.getChildFile ("missing/Take.wav")));
    EXPECT_FALSE (startDetached ("chordwell-no-such-program", {}));

    // Only web addresses go to the browser.
    tuvo::test::FakeProgram launcher (home, "xdg-open");
    for (auto* address : { "file:///etc/passwd", "javascript:alert(1)", "", "ftp://x" })
        EXPECT_FALSE (openInBrowser (address)) << address;
    // With no log file, the launcher was never started for any of these addresses.
    EXPECT_FALSE (launcher.log.exists());
}
} // namespace
