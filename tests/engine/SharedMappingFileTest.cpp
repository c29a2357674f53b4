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
