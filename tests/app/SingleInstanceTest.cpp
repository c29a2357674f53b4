#include "app/platform/SingleInstance.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
using tuvo::platform::SingleInstance;

/** Connects to the socket at the path once, as a later start does. */
bool knock (const juce::File& socketFile)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy (address.sun_path, socketFile.getFullPathName().toRawUTF8(), sizeof (address.sun_path) - 1);
    const int connection = ::socket (AF_UNIX, SOCK_STREAM, 0);
    const bool connected = ::connect (connection, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0;
    ::close (connection);
    return connected;
}

/** Delivers what the listener posted until nothing more comes for a while. */
void settle()
{
    for (int quiet = 0; quiet < 20; ++quiet)
    {
        tuvo::test::pumpMessages();
        juce::Thread::sleep (10);
    }
}
} // namespace

TEST (SingleInstance, SomethingOtherThanAFileAtTheLockIsPassedOverAndSaid)
{
    tuvo::test::TemporaryFolder place ("chordwell-instance");
    const auto blocked = place.file ("blocked"), linked = place.file ("linked"), usable = place.file ("usable");
    blocked.getChildFile ("chordwell.lock").createDirectory(); // a folder where the lock goes
    linked.createDirectory();
    place.file ("elsewhere").create();
    ASSERT_TRUE (place.file ("elsewhere").createSymbolicLink (linked.getChildFile ("chordwell.lock"), true));

    int calls = 0;
    SingleInstance first ({ blocked, linked, usable }, [&calls] { ++calls; });
    ASSERT_EQ (first.getOutcome(), SingleInstance::Outcome::first);
    EXPECT_TRUE (usable.getChildFile ("chordwell.lock").existsAsFile());
    EXPECT_TRUE (first.getNote().contains (blocked.getFullPathName())) << first.getNote();
    EXPECT_TRUE (first.getNote().contains (linked.getFullPathName())) << first.getNote();
    EXPECT_TRUE (first.getNote().endsWith ("the instance lock is in " + usable.getFullPathName() + " instead"));

    // A later start passes over the same places, finds the running one and reaches it.
    SingleInstance second ({ blocked, linked, usable }, [] {});
    ASSERT_EQ (second.getOutcome(), SingleInstance::Outcome::anotherIsRunning);
    EXPECT_TRUE (second.askRunningInstanceToComeForward());
    settle();
    EXPECT_EQ (calls, 1);
}

TEST (SingleInstance, AFolderTooDeepForASocketIsPassedOver)
{
    tuvo::test::TemporaryFolder place ("chordwell-instance");
    const auto deep = place.file (juce::String::repeatedString ("d", 120));
    const auto shallow = place.file ("s");

    SingleInstance first ({ deep, shallow }, [] {});
    ASSERT_EQ (first.getOutcome(), SingleInstance::Outcome::first);
    EXPECT_TRUE (first.getNote().contains ("too long for a socket")) << first.getNote();
    EXPECT_TRUE (knock (shallow.getChildFile ("chordwell.socket")));
}

TEST (SingleInstance, AFloodOfConnectionsBringsTheWindowForwardOnce)
{
    tuvo::test::TemporaryFolder place ("chordwell-instance");
    int calls = 0;
    SingleInstance first ({ place.root }, [&calls] { ++calls; });
    ASSERT_EQ (first.getOutcome(), SingleInstance::Outcome::first);

    // Two thousand knocks before the message thread looks: one message waits for them all.
    int answered = 0;
    for (int i = 0; i < 2000; ++i)
        answered += knock (place.file ("chordwell.socket")) ? 1 : 0;
    EXPECT_GT (answered, 100);

    settle();
    EXPECT_GE (calls, 1);
    EXPECT_LE (calls, 3) << "one call for a burst, not one per connection";

    // Later, a start on its own still brings it forward.
    const int before = calls;
    ASSERT_TRUE (knock (place.file ("chordwell.socket")));
    settle();
    EXPECT_EQ (calls, before + 1);
}
