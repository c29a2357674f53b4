#include "engine/platform/SharedFile.h"
#include "tests/support/MappingLists.h"
#include "tests/support/ProcessorFixtures.h"
#include "tests/support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tuvo
{
namespace
{
/** A temporary folder holding the shared mapping file for one test. */
struct MappingFolder
{
    MappingFolder() { folder.createDirectory(); }
    ~MappingFolder() { folder.deleteRecursively(); }

    juce::File folder = juce::File::createTempFile ("chordwell-maps");
    juce::File file = folder.getChildFile ("Tuvo/midi_mappings.tuvomap");
};

constexpr const char* twoMappings = "TUVOMAP v1\n"
                                    "cc 1 11 4 7 -5 0 0 0 0 1\n"
                                    "note 2 60 0 12 0 0 1 0 1 1\n";
} // namespace

TEST (SharedMappingFile, TheDefaultIsInTheVendorConfigFolder)
{
    ChordwellPluginAudioProcessor processor;
    EXPECT_EQ (processor.getGlobalMappingFile(), platform::sharedMappingFile());
    EXPECT_EQ (processor.getGlobalMappingFile().getFileName(), "midi_mappings.tuvomap");
}

TEST (SharedMappingFile, LoadedAtConstructionWithoutAWriteBack)
{
    MappingFolder maps;
    maps.file.create();
    maps.file.replaceWithText (twoMappings, false, false, "\n");
    maps.file.setLastModificationTime (juce::Time (2001, 0, 1, 0, 0));

    ChordwellPluginAudioProcessor processor (maps.file);
    EXPECT_EQ (processor.getLearnEngine().serialize(), twoMappings);

    processor.performGlobalSyncIfNeeded();
    EXPECT_EQ (maps.file.getLastModificationTime(), juce::Time (2001, 0, 1, 0, 0)) << "loading is not written back";
}

TEST (SharedMappingFile, ALearnIsWrittenByTheNextSync)
{
    MappingFolder maps;
    test::ProcessorHarness h (48000.0, 128, maps.file);
    EXPECT_FALSE (maps.file.exists());

    h.set ("INTERVAL_C", -7.0f);
    h.processor.getLearnEngine().toggleArmed();
    h.sendMidi ({ juce::MidiMessage::noteOn (1, 64, (juce::uint8) 80) });

    h.processor.performGlobalSyncIfNeeded();
    ASSERT_TRUE (maps.file.existsAsFile()) << "the folder is created as needed";
    EXPECT_EQ (maps.file.loadFileAsString(), "TUVOMAP v1\nnote 1 64 0 0 -7 0 1 1 1 1\n");

    // A second processor starts from what the first one wrote.
    ChordwellPluginAudioProcessor next (maps.file);
    EXPECT_EQ (next.getLearnEngine().getMappings().size(), 1u);

    // Deleting is written too; with nothing changed, nothing is written.
    h.processor.getLearnEngine().clearAll();
    h.processor.performGlobalSyncIfNeeded();
    EXPECT_EQ (maps.file.loadFileAsString(), "TUVOMAP v1\n");

    maps.file.replaceWithText ("someone else's list");
    h.processor.performGlobalSyncIfNeeded();
    EXPECT_EQ (maps.file.loadFileAsString(), "someone else's list");
}

TEST (SharedMappingFile, ADirectoryOrAMissingFileLeavesTheListEmpty)
{
    MappingFolder maps;
    {
        ChordwellPluginAudioProcessor missing (maps.file);
        EXPECT_TRUE (missing.getLearnEngine().getMappings().empty());
    }

    maps.file.createDirectory();
    ChordwellPluginAudioProcessor processor (maps.file);
    EXPECT_TRUE (processor.getLearnEngine().getMappings().empty());

    // Writing over a directory fails silently and is not retried until the next change.
    processor.getLearnEngine().setArmed (true);
    processor.getLearnEngine().handleTrigger ({ MidiLearnEngine::Trigger::note, 1, 60 }, {});
    processor.performGlobalSyncIfNeeded();
    EXPECT_TRUE (maps.file.isDirectory());
}

TEST (SharedMappingFile, AnEmptyFileMeansNoSharedFile)
{
    test::ProcessorHarness h (48000.0, 128, juce::File {});
    h.processor.getLearnEngine().toggleArmed();
    h.sendMidi ({ juce::MidiMessage::noteOn (1, 64, (juce::uint8) 80) });
    h.processor.performGlobalSyncIfNeeded();
    EXPECT_FALSE (platform::sharedMappingFile().exists());
}
TEST (SharedMappingFile, AFifoIsNotReadAndANulByteSkipsOnlyItsLine)
{
    MappingFolder maps;
    maps.file.getParentDirectory().createDirectory();
    ASSERT_EQ (::mkfifo (maps.file.getFullPathName().toRawUTF8(), 0600), 0);
    {
        // Reading a FIFO that nobody writes would never return.
        ChordwellPluginAudioProcessor processor (maps.file);
        EXPECT_TRUE (processor.getLearnEngine().getMappings().empty());
    }
    maps.file.deleteFile();

    const std::string text = std::string ("TUVOMAP v1\nnote 1 60 0 0 0 0 0 0 0 0") + '\0' + "\n" + (twoMappings + 11);
    maps.file.replaceWithData (text.data(), text.size());
    ChordwellPluginAudioProcessor processor (maps.file);
    EXPECT_EQ (processor.getLearnEngine().serialize(), twoMappings) << "the lines after the NUL byte are read";
}
} // namespace tuvo

//==============================================================================
// One list per player: each instance merges its own changes into the file and takes up
// the others'.
namespace tuvo
{
namespace
{
using Trigger = MidiLearnEngine::Trigger;

using test::fileNotes;
using test::notesOf;

/** One running instance (a processor, as the app or a plug-in host has it) on the
    shared file. */
struct Instance
{
    explicit Instance (const juce::File& file) : h (48000.0, 128, file) {}

    /** Learns a note from MIDI with voice A sounding at the given interval. */
    void learn (int note, int intervalA)
    {
        h.set ("INTERVAL_A", (float) intervalA);
        h.set ("MUTE_A", 0.0f);
        engine().setArmed (true);
        h.sendMidi ({ juce::MidiMessage::noteOn (1, note, (juce::uint8) 100) });
    }

    /** What the editor's tick does with the shared file. */
    void sync() { h.processor.performGlobalSyncIfNeeded(); }

    MidiLearnEngine& engine() { return h.processor.getLearnEngine(); }
    juce::String list() { return notesOf (engine().getMappings()); }

    test::ProcessorHarness h;
};

/** A mapping file holding the notes 60, 61, ... with voice A at +1, +2, ... */
void writeNotes (const juce::File& file, int count)
{
    std::string text = "TUVOMAP v1\n";
    for (int i = 0; i < count; ++i)
        text += "note 1 " + std::to_string (60 + i) + " " + std::to_string (i + 1) + " 0 0 0 0 1 1 1\n";
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text, false, false, "\n");
}
} // namespace

TEST (SharedMappingFile, InstancesLearningInTurnKeepEveryChord)
{
    MappingFolder maps;
    Instance first (maps.file), second (maps.file);

    first.learn (60, 4);
    first.sync();
    second.learn (62, 7);
    second.sync();
    EXPECT_EQ (fileNotes (maps.file), "60:4 62:7") << "the second learn is added to the file, not written over it";
    EXPECT_EQ (second.list(), "62:7 60:4") << "and the second instance took up the first one's chord";

    // The first instance has nothing of its own waiting: it takes up the file's change.
    const int revision = first.engine().getRevision();
    first.sync();
    EXPECT_EQ (first.list(), "60:4 62:7");
    EXPECT_GT (first.engine().getRevision(), revision) << "an open mappings panel refreshes";

    // Re-learning a trigger in one instance changes that chord everywhere.
    second.learn (60, -5);
    second.sync();
    first.sync();
    EXPECT_EQ (fileNotes (maps.file), "60:-5 62:7");
    EXPECT_EQ (first.list(), "60:-5 62:7");

    // With nothing changed anywhere, nothing is written.
    maps.file.setLastModificationTime (juce::Time (2001, 0, 1, 0, 0));
    first.sync();
    second.sync();
    EXPECT_EQ (maps.file.getLastModificationTime(), juce::Time (2001, 0, 1, 0, 0));
}

TEST (SharedMappingFile, DeletingOrClearingKeepsWhatAnotherInstanceLearnedMeanwhile)
{
    MappingFolder maps;
    writeNotes (maps.file, 3); // 60:1 61:2 62:3
    Instance deleter (maps.file), learner (maps.file);

    // The learner writes first, then the deleter; then the file, and both lists, hold...
    const auto syncBoth = [&] (const char* expected) {
        learner.sync();
        deleter.sync();
        learner.sync();
        EXPECT_EQ (fileNotes (maps.file), expected);
        EXPECT_EQ (deleter.list(), expected);
        EXPECT_EQ (learner.list(), expected);
    };

    // One deletes a chord while the other learns one: both changes reach the file.
    deleter.engine().removeMapping ({ Trigger::note, 1, 60 });
    learner.learn (70, 9);
    syncBoth ("61:2 62:3 70:9");

    // Clearing deletes what the player was shown; a chord learned elsewhere meanwhile,
    // which this instance had not shown yet, stays.
    deleter.engine().clearAll();
    learner.learn (71, 10);
    syncBoth ("71:10");
}

TEST (SharedMappingFile, ADamagedOrMissingFileIsWrittenWithTheWholeListAndNeverTakesChordsAway)
{
    MappingFolder maps;
    writeNotes (maps.file, 2);
    Instance a (maps.file), b (maps.file);

    // Damaged under both: nothing is taken away, and nothing written while nothing changed.
    maps.file.replaceWithText ("not a mapping list");
    a.sync();
    b.sync();
    EXPECT_EQ (a.list(), "60:1 61:2");
    EXPECT_EQ (maps.file.loadFileAsString(), "not a mapping list");

    // The next change keeps the damaged file aside and writes the whole list.
    a.learn (64, 5);
    a.sync();
    EXPECT_EQ (maps.file.getSiblingFile ("midi_mappings.tuvomap.bad").loadFileAsString(), "not a mapping list");
    EXPECT_EQ (fileNotes (maps.file), "60:1 61:2 64:5");

    // What appears in the file again only brings chords in.
    b.sync();
    EXPECT_EQ (b.list(), "60:1 61:2 64:5");

    // A missing file is the same: the lists stay, the next change writes the whole list.
    maps.file.deleteFile();
    a.sync();
    b.sync();
    EXPECT_EQ (b.list(), "60:1 61:2 64:5");
    b.engine().removeMapping ({ Trigger::note, 1, 61 });
    b.sync();
    a.sync();
    EXPECT_EQ (fileNotes (maps.file), "60:1 64:5");
    EXPECT_EQ (a.list(), "60:1 61:2 64:5") << "a reappearing file deletes nothing";
}

TEST (SharedMappingFile, AFileThatCannotBeReadIsNeverWrittenOverAndTheChangesWait)
{
    MappingFolder maps;
    maps.file.createDirectory();
    MidiLearnEngine engine;
    SharedMappingFile shared (maps.file, 0); // tried again at once, not after a second
    shared.load (engine);

    engine.setArmed (true);
    engine.handleTrigger ({ Trigger::note, 1, 60 }, {});
    shared.sync (engine);
    EXPECT_TRUE (maps.file.isDirectory());
    EXPECT_TRUE (engine.hasOwnChanges()) << "the learned chord waits";

    // Once the file can be written, the chord that waited lands.
    maps.file.deleteRecursively();
    shared.sync (engine);
    EXPECT_EQ (fileNotes (maps.file), "60:0");
    EXPECT_FALSE (engine.hasOwnChanges());
}

TEST (SharedMappingFile, WhyChordsCannotBeStoredIsSaidUntilTheyAre)
{
    MappingFolder maps;
    const auto folder = maps.file.getParentDirectory();
    folder.create(); // a file where the folder belongs, as a read-only place would refuse it
    MidiLearnEngine engine;
    SharedMappingFile shared (maps.file, 0);
    shared.load (engine);
    EXPECT_TRUE (shared.getStoreProblem().isEmpty()) << "nothing to store yet";

    engine.setArmed (true);
    engine.handleTrigger ({ Trigger::note, 1, 60 }, {});
    shared.sync (engine);
    EXPECT_TRUE (shared.getStoreProblem().startsWith (folder.getFullPathName() + ": ")) << shared.getStoreProblem();
    EXPECT_TRUE (engine.hasOwnChanges());

    folder.deleteFile();
    shared.sync (engine);
    EXPECT_TRUE (shared.getStoreProblem().isEmpty());
    EXPECT_EQ (fileNotes (maps.file), "60:0");
}

TEST (SharedMappingFile, ALinkedFileIsWrittenThroughAndStaysALink)
{
    MappingFolder maps;
    const auto target = maps.folder.getChildFile ("dotfiles/chords.tuvomap");
    target.getParentDirectory().createDirectory();
    target.replaceWithText ("TUVOMAP v1\nnote 1 60 4 0 0 0 0 1 1 1\n");
    maps.file.getParentDirectory().createDirectory();
    ASSERT_TRUE (target.createSymbolicLink (maps.file, true));

    Instance a (maps.file);
    EXPECT_EQ (a.list(), "60:4");
    a.learn (62, 7);
    a.sync();
    EXPECT_TRUE (maps.file.isSymbolicLink()) << "the link was replaced by a file";
    EXPECT_EQ (fileNotes (target), "60:4 62:7");

    // Damaged behind the link: the target is kept aside, and the link still leads to the list.
    target.replaceWithText ("not a list");
    a.learn (64, 5);
    a.sync();
    EXPECT_TRUE (maps.file.isSymbolicLink());
    EXPECT_EQ (target.getSiblingFile ("chords.tuvomap.bad").loadFileAsString(), "not a list");
    EXPECT_EQ (fileNotes (maps.file), "60:4 62:7 64:5");
}

TEST (SharedMappingFile, AnotherProcessHoldingTheLockDefersTheSync)
{
    MappingFolder maps;
    Instance a (maps.file);
    a.learn (60, 4);
    maps.file.getParentDirectory().createDirectory();

    {
        const platform::FolderLock other (maps.file.getParentDirectory());
        ASSERT_TRUE (other.isHeld());
        a.sync();
        EXPECT_FALSE (maps.file.exists()) << "nothing is read or written while another holds the lock";
    }

    a.sync();
    EXPECT_EQ (fileNotes (maps.file), "60:4");
}

TEST (SharedMappingFile, TheAppShowsThePlayersFileAndAPluginItsProjectsList)
{
    MappingFolder maps;

    // A saved state holding one chord, from an earlier run.
    juce::MemoryBlock state;
    {
        ChordwellPluginAudioProcessor earlier (juce::File {});
        earlier.getLearnEngine().deserialize ("TUVOMAP v1\nnote 1 90 12 0 0 0 0 1 1 1\n");
        earlier.getStateInformation (state);
    }
    writeNotes (maps.file, 9);

    {
        const test::ScopedWrapperType app (juce::AudioProcessor::wrapperType_Standalone);
        test::ProcessorHarness h (48000.0, 128, maps.file);
        h.processor.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (h.processor.getLearnEngine().getMappings().size(), 9u) << "the file is the app's list";

        h.processor.getLearnEngine().setArmed (true);
        h.sendMidi ({ juce::MidiMessage::noteOn (1, 80, (juce::uint8) 90) });
        h.processor.performGlobalSyncIfNeeded();
        EXPECT_EQ (mappings::parse (maps.file.loadFileAsString().toStdString())->size(), 10u);
    }

    {
        // A plug-in restoring a project shows the project's list; the state alone writes
        // nothing, and what it learns is added to the file.
        const test::ScopedWrapperType plugin (juce::AudioProcessor::wrapperType_VST3);
        test::ProcessorHarness h (48000.0, 128, maps.file);
        const auto before = maps.file.loadFileAsString();
        h.processor.setStateInformation (state.getData(), (int) state.getSize());
        h.processor.performGlobalSyncIfNeeded();
        EXPECT_EQ (notesOf (h.processor.getLearnEngine().getMappings()), "90:12");
        EXPECT_EQ (maps.file.loadFileAsString(), before);

        h.processor.getLearnEngine().setArmed (true);
        h.sendMidi ({ juce::MidiMessage::noteOn (1, 81, (juce::uint8) 90) });
        h.processor.performGlobalSyncIfNeeded();
        EXPECT_EQ (mappings::parse (maps.file.loadFileAsString().toStdString())->size(), 11u);
        EXPECT_EQ (notesOf (h.processor.getLearnEngine().getMappings()), "90:12 81:0");
    }

    {
        // With no file, the app resumes with its saved state's copy.
        maps.file.deleteFile();
        const test::ScopedWrapperType app (juce::AudioProcessor::wrapperType_Standalone);
        ChordwellPluginAudioProcessor processor (maps.file);
        processor.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (notesOf (processor.getLearnEngine().getMappings()), "90:12");
    }
}

TEST (SharedMappingFile, AChordLearnedJustBeforeTheInstanceGoesReachesTheFile)
{
    MappingFolder maps;
    {
        test::ProcessorHarness h (48000.0, 128, maps.file);
        h.processor.getLearnEngine().setArmed (true);
        h.sendMidi ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90) });
    }
    EXPECT_EQ (fileNotes (maps.file), "60:0");
}
} // namespace tuvo
