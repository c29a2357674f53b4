#include "engine/learn/MappingChanges.h"
#include "engine/platform/SharedFile.h"
#include "tests/support/MappingLists.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ProcessorHarness.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include <unistd.h>

namespace tuvo
{
namespace
{
using Trigger = MidiLearnEngine::Trigger;

using test::fileNotes;
using test::notesOf;

/** Runs the message loop (timers, async calls) until the condition holds or the time is
    up; returns whether it held. */
template <typename Condition>
bool pumpUntil (Condition condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if ((juce::int32) (juce::Time::getMillisecondCounter() - deadline) >= 0)
            return false;
        test::pumpMessages();
        juce::Thread::sleep (5);
    }
    return true;
}

/** Learns a note from MIDI with voice A sounding at the interval, as a player would. */
void learnFromMidi (test::ProcessorHarness& h, int note, int intervalA)
{
    h.set ("INTERVAL_A", (float) intervalA);
    h.set ("MUTE_A", 0.0f);
    h.processor.getLearnEngine().setArmed (true);
    h.sendMidi ({ juce::MidiMessage::noteOn (1, note, (juce::uint8) 100) });
}

/** Holds the mapping folder's lock, as another instance in the middle of a write does,
    until released (from any thread). */
class LockHolder final
{
public:
    explicit LockHolder (const juce::File& folder) : lock (std::make_unique<platform::FolderLock> (folder)) {}
    bool isHeld() const { return lock != nullptr && lock->isHeld(); }
    void release() { lock.reset(); }

    /** Releases the lock after a while, on a thread of its own. */
    std::thread releaseLater (int ms)
    {
        return std::thread ([this, ms] {
            juce::Thread::sleep (ms);
            release();
        });
    }

private:
    std::unique_ptr<platform::FolderLock> lock;
};

juce::MemoryBlock stateWithList (const char* list)
{
    juce::MemoryBlock state;
    ChordwellPluginAudioProcessor earlier (juce::File {});
    earlier.getLearnEngine().deserialize (list);
    earlier.getStateInformation (state);
    return state;
}

constexpr const char* childFileVariable = "CHORDWELL_STORE_CHILD_FILE";
} // namespace

TEST (MappingStore, AProcessorWithoutAWindowStoresALearnedChordWithinASecond)
{
    test::TemporaryFolder folder ("chordwell-store");
    const auto file = folder.file ("Tuvo/midi_mappings.tuvomap");
    test::ProcessorHarness h (48000.0, 128, file);
    ASSERT_FALSE (h.processor.hasEditor());

    const auto learnedAt = juce::Time::getMillisecondCounter();
    learnFromMidi (h, 64, 4);

    // Only the processor's own timer runs here: nothing calls a sync.
    EXPECT_TRUE (pumpUntil ([&] { return fileNotes (file) == "64:4"; }, 1000)) << fileNotes (file);
    EXPECT_LE (juce::Time::getMillisecondCounter() - learnedAt, 1000u);

    // And it takes up what another instance stored meanwhile.
    {
        test::ProcessorHarness other (48000.0, 128, file);
        learnFromMidi (other, 66, 7);
    }
    EXPECT_TRUE (pumpUntil ([&] { return notesOf (h.processor.getLearnEngine().getMappings()) == "64:4 66:7"; }, 1000))
        << notesOf (h.processor.getLearnEngine().getMappings());
}

// The child side of the next test: a processor that learns a chord and then runs its
// message loop until it is killed. Runs only when the test below starts it.
TEST (MappingStore, ChildLearnsAndRunsUntilKilled)
{
    const char* path = std::getenv (childFileVariable);
    if (path == nullptr)
        GTEST_SKIP() << "started by KilledRightAfterALearnLeavesTheChordInTheFile";

    test::ProcessorHarness h (48000.0, 128, juce::File (juce::CharPointer_UTF8 (path)));
    learnFromMidi (h, 67, 5);
    std::printf ("learned\n");
    std::fflush (stdout);

    for (;;)
    {
        test::pumpMessages();
        juce::Thread::sleep (1);
    }
}

TEST (MappingStore, KilledRightAfterALearnLeavesTheChordInTheFile)
{
    test::TemporaryFolder folder ("chordwell-store");
    const auto file = folder.file ("Tuvo/midi_mappings.tuvomap");

    // The other process starts from a list of its own, so that storing the chord is a
    // rewrite of a file that exists.
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("TUVOMAP v1\nnote 1 60 3 0 0 0 0 1 1 1\n", false, false, "\n");

    ::setenv (childFileVariable, file.getFullPathName().toRawUTF8(), 1);
    juce::ChildProcess child;
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    ASSERT_TRUE (child.start (juce::StringArray { self, "--gtest_filter=MappingStore.ChildLearnsAndRunsUntilKilled" }));
    ::unsetenv (childFileVariable);

    // Its output up to "learned", then one second of its life.
    // (A byte at a time: the read waits until it has all it asked for.)
    juce::String output;
    char byte = 0;
    while (! output.contains ("learned\n") && child.readProcessOutput (&byte, 1) == 1)
        output += juce::String::charToString (byte);
    ASSERT_TRUE (output.contains ("learned\n")) << output;

    juce::Thread::sleep (1000);
    ASSERT_TRUE (child.isRunning());
    ASSERT_TRUE (child.kill()); // SIGKILL: nothing of the child's runs after it
    child.waitForProcessToFinish (10000);

    EXPECT_EQ (fileNotes (file), "60:3 67:5");

    // Nothing half-written stays beside the file.
    juce::Array<juce::File> temporaries;
    file.getParentDirectory().findChildFiles (temporaries, juce::File::findFiles, false, "*.tmp");
    EXPECT_TRUE (temporaries.isEmpty()) << temporaries[0].getFullPathName();
}

TEST (MappingStore, TeardownWaitsForAnotherProcessesHoldOnTheFolder)
{
    test::TemporaryFolder folder ("chordwell-store");
    const auto file = folder.file ("Tuvo/midi_mappings.tuvomap");
    file.getParentDirectory().createDirectory();

    LockHolder other (file.getParentDirectory());
    ASSERT_TRUE (other.isHeld());
    std::thread releaser;
    {
        test::ProcessorHarness h (48000.0, 128, file);
        learnFromMidi (h, 62, 7);
        h.processor.performGlobalSyncIfNeeded(); // comes back later: the folder is busy
        EXPECT_FALSE (file.exists());

        releaser = other.releaseLater (300);
    } // the instance goes while the other still holds the folder
    releaser.join();

    EXPECT_EQ (fileNotes (file), "62:7");
}

TEST (MappingStore, AnInstanceDestroyedOnAHostsThreadStoresItsChord)
{
    // As an LV2 host does: made and destroyed on its own thread while JUCE's message
    // thread runs the store's timer.
    test::TemporaryFolder folder ("chordwell-store");
    const auto file = folder.file ("Tuvo/midi_mappings.tuvomap");
    auto h = std::make_unique<test::ProcessorHarness> (48000.0, 128, file);
    learnFromMidi (*h, 65, 3);

    std::atomic<bool> gone { false };
    std::thread host ([&] {
        h.reset();
        gone = true;
    });
    EXPECT_TRUE (pumpUntil ([&] { return gone.load(); }, 10000));
    host.join();
    EXPECT_EQ (fileNotes (file), "65:3");
}

TEST (MappingStore, AStateRestoredWhileTheFolderIsBusyKeepsTheChordsNotYetStored)
{
    const auto state = stateWithList ("TUVOMAP v1\nnote 1 90 12 0 0 0 0 1 1 1\n");

    // On a host's own thread, and on the message thread while another process holds the
    // folder past the wait.
    for (const bool offMessageThread : { true, false })
    {
        SCOPED_TRACE (offMessageThread ? "restored off the message thread" : "restored on the message thread");
        test::TemporaryFolder folder ("chordwell-store");
        const auto file = folder.file ("Tuvo/midi_mappings.tuvomap");
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("TUVOMAP v1\n", false, false, "\n");

        test::ProcessorHarness h (48000.0, 128, file);
        LockHolder other (file.getParentDirectory());
        learnFromMidi (h, 62, 7);

        if (offMessageThread)
            std::thread ([&] { h.processor.setStateInformation (state.getData(), (int) state.getSize()); }).join();
        else
            h.processor.setStateInformation (state.getData(), (int) state.getSize()); // waits, then gives up for now

        EXPECT_EQ (notesOf (h.processor.getLearnEngine().getMappings()), "90:12") << "the project's list";
        EXPECT_EQ (fileNotes (file), "");

        other.release();
        EXPECT_TRUE (pumpUntil ([&] { return fileNotes (file) == "62:7"; }, 3000))
            << fileNotes (file) << ": the chord learned before the restore is stored, the project's list is not";
        EXPECT_EQ (notesOf (h.processor.getLearnEngine().getMappings()), "90:12");
    }
}

TEST (MappingStore, AChordLearnedWhileAnotherInstancesChangeIsTakenUpWins)
{
    // Another instance's chord for a trigger arrives while the audio thread learns the
    // same trigger here: whether or not the learn was handed over yet, it stays.
    for (const bool handedOver : { true, false })
    {
        SCOPED_TRACE (handedOver ? "learn taken into the list" : "learn not yet taken in");
        MidiLearnEngine engine;
        engine.setArmed (true);
        MidiLearnEngine::Snapshot mine;
        mine.intervals[0] = 4;
        ASSERT_TRUE (engine.handleTrigger ({ Trigger::note, 1, 60 }, mine).learned);
        if (handedOver)
            engine.getMappings();

        MidiLearnEngine::Snapshot theirs;
        theirs.intervals[0] = 9;
        EXPECT_FALSE (engine.applyChanges ({ { { Trigger::note, 1, 60 }, theirs } }));

        EXPECT_EQ (engine.findMapping ({ Trigger::note, 1, 60 }), mine);
        std::vector<MidiLearnEngine::Mapping> list;
        EXPECT_TRUE (engine.takeOwnChanges (list).test (triggerIndex ({ Trigger::note, 1, 60 })))
            << "still this instance's change to store";
        EXPECT_EQ (notesOf (list), "60:4");
    }

    // Through the file: the other instance's chord is in the file, this one's learn is
    // newer and is what both end with.
    test::TemporaryFolder folder ("chordwell-store");
    const auto file = folder.file ("Tuvo/midi_mappings.tuvomap");
    test::ProcessorHarness a (48000.0, 128, file), b (48000.0, 128, file);
    learnFromMidi (b, 60, 9);
    b.processor.performGlobalSyncIfNeeded();
    learnFromMidi (a, 60, 4);
    a.processor.performGlobalSyncIfNeeded();
    b.processor.performGlobalSyncIfNeeded();
    EXPECT_EQ (fileNotes (file), "60:4");
    EXPECT_EQ (notesOf (b.processor.getLearnEngine().getMappings()), "60:4");
}

TEST (MappingStore, WritersThatEndedHalfWayLeaveNothingBehind)
{
    test::TemporaryFolder folder ("chordwell-store");
    const auto file = folder.file ("Tuvo/midi_mappings.tuvomap");
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("TUVOMAP v1\nnote 1 60 3 0 0 0 0 1 1 1\n", false, false, "\n");

    // A writer that is gone (no process has that number), one that runs (this one), and
    // files of other names.
    const auto stale = file.getSiblingFile (".midi_mappings.tuvomap.999999999.3.tmp");
    const auto running = file.getSiblingFile (".midi_mappings.tuvomap." + juce::String ((int) ::getpid()) + ".7.tmp");
    const auto notOurs = file.getSiblingFile (".midi_mappings.tuvomap.backup.tmp");
    const auto otherFile = file.getSiblingFile (".plugin_ui.settings.999999999.3.tmp");
    for (const auto& f : { stale, running, notOurs, otherFile })
        ASSERT_TRUE (f.replaceWithText ("TUVOMAP v1\n"));

    ChordwellPluginAudioProcessor processor (file);
    EXPECT_EQ (notesOf (processor.getLearnEngine().getMappings()), "60:3");
    EXPECT_FALSE (stale.exists());
    EXPECT_TRUE (running.exists() && notOurs.exists() && otherFile.exists());
}

TEST (MappingStore, AFileFarLargerThanAnyListIsNotRead)
{
    test::TemporaryFolder folder ("chordwell-store");
    const auto file = folder.file ("Tuvo/midi_mappings.tuvomap");
    file.getParentDirectory().createDirectory();

    // Every trigger there is, 4096 chords, is about 150 KB: a list of that size loads,
    // a file of 17 MB does not.
    std::string full = "TUVOMAP v1\n";
    for (std::size_t i = 0; i < MidiLearnEngine::reservedMappings; ++i)
    {
        const auto t = triggerAt (i);
        full += juce::String::formatted ("%s %d %d -24 -24 -24 -24 1 1 1 1\n", t.kind == Trigger::note ? "note" : "cc",
                                         t.channel, t.number)
                    .toStdString();
    }
    ASSERT_LT (full.size(), 200000u);
    file.replaceWithText (full, false, false, "\n");
    EXPECT_EQ (ChordwellPluginAudioProcessor (file).getLearnEngine().getMappings().size(), MidiLearnEngine::reservedMappings);

    std::string huge = full;
    while (huge.size() < (std::size_t (17) << 20))
        huge += "# padding that no list ever holds ......................................................\n";
    file.replaceWithText (huge, false, false, "\n");
    EXPECT_TRUE (ChordwellPluginAudioProcessor (file).getLearnEngine().getMappings().empty());
    EXPECT_EQ (file.getSize(), (juce::int64) huge.size()) << "and it is not written over";
}
} // namespace tuvo
