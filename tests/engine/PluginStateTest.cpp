/*
 * Tests how the processor saves and restores its state: the parameter XML, with the learned MIDI
 * table carried as a root attribute. It also covers how restoring treats root names, missing
 * parameters, malformed blocks, non-finite or out-of-range values and very large tables. blockFor
 * builds state blocks by hand in the binary layout the processor reads, so each test controls the
 * exact header and XML. allValues snapshots every normalised value in order for before-and-after
 * comparisons.
 */
#include "tests/support/AllocationCounter.h"
#include "tests/support/ProcessorFixtures.h"
#include "tests/support/ProcessorHarness.h"
#include "tests/support/XmlFixtures.h"

#include <gtest/gtest.h>

namespace tuvo
{
namespace
{
// Returns the block getStateInformation writes, for parsing or replaying.
juce::MemoryBlock stateOf (ChordwellPluginAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

/** A state block around the given XML text, as copyXmlToBinary writes it. */
juce::MemoryBlock blockFor (const juce::String& xmlText, juce::uint32 magic = 0x21324356, int lengthAdjust = 0)
{
    juce::MemoryOutputStream out;
    // A non-default magic or lengthAdjust gives a deliberately broken header.
    out.writeInt ((int) magic);
    // +1 counts the zero byte written after the text; a lengthAdjust of -40 declares 40 bytes
    // fewer than the block holds.
    out.writeInt ((int) xmlText.getNumBytesAsUTF8() + 1 + lengthAdjust);
    out << xmlText;
    out.writeByte (0);
    return out.getMemoryBlock();
}

// Builds a state with twelve PARAM elements, none for HARMONY_MODE, KEY or SCALE, and leaves out
// the given id. An empty id matches none, so all twelve stay.
juce::String allParametersExcept (const char* skipped, const juce::String& rootName = "Parameters")
{
    juce::String xml = "<" + rootName + ">";
    const std::pair<const char*, const char*> values[] = {
        { "DRYWET", "25" },
        { "INTERVAL_A", "3" },
        { "INTERVAL_B", "-4" },
        { "INTERVAL_C", "0" },
        { "INTERVAL_D", "12" },
        { "MUTE_A", "0" },
        { "MUTE_B", "1" },
        { "MUTE_C", "1" },
        { "MUTE_D", "0" },
        { "INPUT_GAIN", "-3" },
        { "OUTPUT_GAIN", "2" },
        { "HEAR_ME", "0" },
    };
    for (const auto& [id, value] : values)
        if (juce::String (id) != skipped)
            xml << "<PARAM id=\"" << id << "\" value=\"" << value << "\"/>";
    return xml + "</" + rootName + ">";
}

// Normalised values in parameter order, so two processors compare with one vector equality.
std::vector<float> allValues (ChordwellPluginAudioProcessor& p)
{
    std::vector<float> values;
    for (auto* parameter : p.getParameters())
        values.push_back (parameter->getValue());
    return values;
}
} // namespace

// A full round trip: thirteen parameters set and three mappings learned, then the saved XML is
// inspected and restored into a second processor.
TEST (PluginState, RoundTripsEveryParameterAndMappingInOrder)
{
    test::ProcessorHarness source;
    // MUTE_B and MUTE_D stay at their defaults, so untouched parameters are covered too.
    const std::pair<const char*, float> settings[] = {
        { "DRYWET", 37.5f },
        { "INTERVAL_A", 4.0f },
        { "INTERVAL_B", -24.0f },
        { "INTERVAL_C", 7.0f },
        { "INTERVAL_D", 24.0f },
        { "MUTE_A", 0.0f },
        { "MUTE_C", 0.0f },
        { "INPUT_GAIN", -12.5f },
        { "OUTPUT_GAIN", 6.3f },
        { "HEAR_ME", 1.0f },
        { "HARMONY_MODE", 1.0f },
        { "KEY", 9.0f },
        { "SCALE", 1.0f },
    };
    for (const auto& [id, value] : settings)
        source.set (id, value);

    auto& learn = source.processor.getLearnEngine();
    // Learn is re-armed before each message, and one of the three is controller 11 on channel 3
    // rather than a note.
    for (const int number : { 64, 11, 60 })
    {
        learn.setArmed (true);
        source.sendMidi ({ number == 11 ? juce::MidiMessage::controllerEvent (3, 11, 90)
                                        : juce::MidiMessage::noteOn (1, number, (juce::uint8) 90) });
    }

    const auto block = stateOf (source.processor);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Parameters");
    // Fifteen children, one per parameter, with the table as a root attribute rather than a child.
    EXPECT_EQ (xml->getNumChildElements(), 15);
    EXPECT_EQ (xml->getStringAttribute ("midiLearnTable"), juce::String (learn.serialize()));
    EXPECT_FALSE (source.processor.apvts.state.hasProperty ("midiLearnTable")) << "the live tree never holds the table";

    juce::File noFile;
    ChordwellPluginAudioProcessor restored (noFile);
    restored.setStateInformation (block.getData(), (int) block.getSize());
    // Restored values must match the source's in order, and the table must serialize identically
    // with all three mappings.
    EXPECT_EQ (allValues (restored), allValues (source.processor));
    EXPECT_EQ (restored.getLearnEngine().serialize(), learn.serialize());
    EXPECT_EQ (restored.getLearnEngine().getMappings().size(), 3u);
}

// The root must be Parameters in any letter case; another name rejects the whole state, so
// INTERVAL_D keeps its default 0 instead of 12.
TEST (PluginState, RootNameIsComparedIgnoringCase)
{
    struct Case
    {
        const char* root;
        bool accepted;
    };
    for (const auto& c : { Case { "Parameters", true }, Case { "parameters", true }, Case { "Settings", false } })
    {
        ChordwellPluginAudioProcessor processor (juce::File {});
        const auto block = blockFor (allParametersExcept ("", c.root));
        processor.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (processor.apvts.getRawParameterValue ("INTERVAL_D")->load(), c.accepted ? 12.0f : 0.0f) << c.root;
    }
}

TEST (PluginState, TextBetweenElementsIsPassedOver)
{
    ChordwellPluginAudioProcessor processor (juce::File {});
    // Loose text and stray > and / characters around the PARAM must not stop it from being read.
    const auto block = blockFor ("<Parameters>some text<PARAM id=\"INTERVAL_D\" value=\"12\"/>>//></Parameters>");
    processor.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (processor.apvts.getRawParameterValue ("INTERVAL_D")->load(), 12.0f);
}

// A state without HEAR_ME sets it to the wrapper's start value: on in the standalone app even
// after being switched off, off in a plugin.
TEST (PluginState, StatesWithoutHearMeSwitchItOnOnlyInTheStandaloneApp)
{
    struct Case
    {
        juce::AudioProcessor::WrapperType wrapper;
        float hearMe;
    };
    for (const auto& c : { Case { juce::AudioProcessor::wrapperType_Standalone, 1.0f },
                           Case { juce::AudioProcessor::wrapperType_VST3, 0.0f } })
    {
        test::ScopedWrapperType wrapper (c.wrapper);
        ChordwellPluginAudioProcessor processor (juce::File {});
        processor.apvts.getParameter ("HEAR_ME")->setValueNotifyingHost (0.0f);

        const auto block = blockFor (allParametersExcept ("HEAR_ME"));
        processor.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (processor.apvts.getRawParameterValue ("HEAR_ME")->load(), c.hearMe) << c.wrapper;
        EXPECT_EQ (processor.apvts.getRawParameterValue ("DRYWET")->load(), 25.0f) << "the rest is restored";
    }
}

// The three harmony parameters are set first, to show they are reset to 0 when absent, not left as
// they were.
TEST (PluginState, StatesFromBeforeTheHarmonyModesLoadInIntervalsMode)
{
    ChordwellPluginAudioProcessor processor (juce::File {});
    for (const auto& [id, value] : { std::pair { "HARMONY_MODE", 1.0f }, std::pair { "KEY", 9.0f }, std::pair { "SCALE", 6.0f } })
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // The twelve parameters a state held before the harmony modes.
    const auto block = blockFor (allParametersExcept (""));
    processor.setStateInformation (block.getData(), (int) block.getSize());

    for (const auto* id : { "HARMONY_MODE", "KEY", "SCALE" })
        EXPECT_EQ (processor.apvts.getRawParameterValue (id)->load(), 0.0f) << id;
    EXPECT_EQ (processor.apvts.getRawParameterValue ("INTERVAL_D")->load(), 12.0f) << "the rest is restored";
    EXPECT_EQ (processor.apvts.getParameter ("HARMONY_MODE")->getCurrentValueAsText(), "Intervals");
}

// The temporary path becomes a folder holding a mapping file with one note mapping, which the
// processor loads at construction.
TEST (PluginState, AHeaderOnlyTableEmptiesTheListWithoutRewritingTheSharedFile)
{
    const auto folder = juce::File::createTempFile ("chordwell-state");
    const auto file = folder.getChildFile ("midi_mappings.tuvomap");
    folder.createDirectory();
    file.replaceWithText ("TUVOMAP v1\nnote 1 60 4 7 0 0 0 0 1 1\n", false, false, "\n");

    {
        ChordwellPluginAudioProcessor processor (file);
        ASSERT_EQ (processor.getLearnEngine().getMappings().size(), 1u);

        // &#10; is the XML escape for a line break, so the table is the header line alone, which
        // empties the list.
        const auto block = blockFor ("<Parameters midiLearnTable=\"TUVOMAP v1&#10;\"/>");
        processor.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_TRUE (processor.getLearnEngine().getMappings().empty());

        // After a sync the shared file still holds its one mapping, so the restored empty table is
        // not written back to it.
        processor.performGlobalSyncIfNeeded();
        EXPECT_EQ (file.loadFileAsString(), "TUVOMAP v1\nnote 1 60 4 7 0 0 0 0 1 1\n");

        // A state without the table keeps the list; a table without the header too.
        processor.getLearnEngine().deserialize ("TUVOMAP v1\ncc 1 20 0 0 0 0 1 1 1 1\n");
        // Neither a missing attribute nor text without the header replaces the list, so the cc
        // mapping loaded above stays.
        for (const char* xml : { "<Parameters/>", "<Parameters midiLearnTable=\"garbage\"/>" })
        {
            const auto keep = blockFor (xml);
            processor.setStateInformation (keep.getData(), (int) keep.getSize());
            EXPECT_EQ (processor.getLearnEngine().getMappings().size(), 1u) << xml;
        }
    }

    // Removes the temporary folder together with its file.
    folder.deleteRecursively();
}

// Each bad block goes into a fresh processor holding one mapping; no parameter value and no table
// revision may change.
TEST (PluginState, MalformedBlocksChangeNothing)
{
    const auto good = allParametersExcept ("");
    const auto valid = blockFor (good);

    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
    };
    // The cases: blocks too short for a header, a wrong magic, a declared length 40 bytes short of
    // the text or 30 past a truncated end, non-XML text, 60,000 nested elements, an entity
    // reference spanning an element, and a DOCTYPE that declares an entity.
    const Case cases[] = {
        { "empty", {} },
        { "8 bytes", juce::MemoryBlock (valid.getData(), 8) },
        { "wrong magic", blockFor (good, 0x12345678) },
        { "length shorter than the text", blockFor (good, 0x21324356, -40) },
        { "length beyond a truncated text", juce::MemoryBlock (valid.getData(), valid.getSize() - 30) },
        { "not XML", blockFor ("no xml here") },
        { "nested 60,000 deep", blockFor ("<Parameters>" + test::nestedXml ("PARAM", 60000) + "</Parameters>") },
        { "an entity that hides elements", blockFor ("<Parameters>&<PARAM id=\"DRYWET\" value=\"9\"/>;</Parameters>") },
        { "a DOCTYPE", blockFor ("<!DOCTYPE p [<!ENTITY e \"x\">]>" + good) },
    };

    for (const auto& c : cases)
    {
        ChordwellPluginAudioProcessor processor (juce::File {});
        processor.getLearnEngine().deserialize ("TUVOMAP v1\nnote 1 60 4 7 0 0 0 0 1 1\n");
        const auto before = allValues (processor);
        const int revision = processor.getLearnEngine().getRevision();

        processor.setStateInformation (c.block.getData(), (int) c.block.getSize());
        EXPECT_EQ (allValues (processor), before) << c.name;
        EXPECT_EQ (processor.getLearnEngine().getRevision(), revision) << c.name;
    }
}
// Non-finite values in any spelling take the wrapper's start value. Finite values outside the
// range are clamped to the nearer end: 99 becomes 24, -1e300 becomes -24.
TEST (PluginState, NonFiniteValuesTakeTheStartValueAndOthersAreClamped)
{
    struct Case
    {
        juce::AudioProcessor::WrapperType wrapper;
        float dryWet, hearMe;
    };
    // The start values differ by wrapper: DRYWET 50 and HEAR_ME 1 in the standalone app, both 0
    // under LV2. Gains, intervals and mutes start the same in both.
    for (const auto& c : { Case { juce::AudioProcessor::wrapperType_Standalone, 50.0f, 1.0f },
                           Case { juce::AudioProcessor::wrapperType_LV2, 0.0f, 0.0f } })
    {
        test::ScopedWrapperType wrapper (c.wrapper);
        ChordwellPluginAudioProcessor processor (juce::File {});
        const auto block = blockFor ("<Parameters><PARAM id=\"DRYWET\" value=\"nan\"/><PARAM id=\"HEAR_ME\" value=\"-nan\"/>"
                                     "<PARAM id=\"INPUT_GAIN\" value=\"inf\"/><PARAM id=\"OUTPUT_GAIN\" value=\"-inf\"/>"
                                     "<PARAM id=\"INTERVAL_A\" value=\"NaN\"/><PARAM id=\"MUTE_B\" value=\"nan\"/>"
                                     "<PARAM id=\"INTERVAL_B\" value=\"99\"/><PARAM id=\"INTERVAL_C\" value=\"-1e300\"/>"
                                     "<PARAM id=\"INTERVAL_D\" value=\"7\"/></Parameters>");
        processor.setStateInformation (block.getData(), (int) block.getSize());

        const auto value = [&] (const char* id) { return processor.apvts.getRawParameterValue (id)->load(); };
        EXPECT_EQ (value ("DRYWET"), c.dryWet);
        EXPECT_EQ (value ("HEAR_ME"), c.hearMe);
        EXPECT_EQ (value ("INPUT_GAIN"), 0.0f);
        EXPECT_EQ (value ("OUTPUT_GAIN"), 0.0f);
        EXPECT_EQ (value ("INTERVAL_A"), 0.0f);
        EXPECT_EQ (value ("MUTE_B"), 1.0f);
        EXPECT_EQ (value ("INTERVAL_B"), 24.0f);
        EXPECT_EQ (value ("INTERVAL_C"), -24.0f);
        EXPECT_EQ (value ("INTERVAL_D"), 7.0f);
    }
}
TEST (PluginState, AHugeMappingListRoundTripsWithoutWorkPerLineInTheParser)
{
    // The parser used to grow the table's text one line break at a time, copying it
    // whole each time. Now the work is linear: a handful of allocations, not one or more
    // per mapping.
    constexpr int count = 200000;
    // The mappings cycle through channels 1–16 and notes 0–127, each line carrying the same eight
    // numbers after the note.
    std::string table = "TUVOMAP v1\n";
    for (int i = 0; i < count; ++i)
        table += "note " + std::to_string (1 + i % 16) + " " + std::to_string (i % 128) + " 4 7 -5 12 0 0 1 0\n";

    ChordwellPluginAudioProcessor source (juce::File {});
    // deserialize returns the number of mappings read, so the whole table must parse before the
    // state is saved.
    ASSERT_EQ (source.getLearnEngine().deserialize (table), count);
    const auto block = stateOf (source);

    ChordwellPluginAudioProcessor restored (juce::File {});
    std::size_t allocations = 0;
    {
        // Only the restore is counted; building the processor and the table happen outside the
        // counter's scope.
        test::ScopedAllocationCounter counter;
        restored.setStateInformation (block.getData(), (int) block.getSize());
        allocations = counter.getCount();
    }

    EXPECT_EQ (restored.getLearnEngine().serialize(), table);
    // 2000 is a hundredth of the mapping count, so one allocation per mapping would far exceed it.
    EXPECT_LT (allocations, 2000u) << allocations;
}
} // namespace tuvo
