/*
 * Tests the MIDI-learn engine. It covers arming, learning and recalling a chord per trigger,
 * removing and clearing, the revision counter that edits bump, and the TUVOMAP v1 text format in
 * both directions. It also covers per-trigger change lists, including changes applied from one
 * thread while another learns. Each test builds its own MidiLearnEngine, so no state passes
 * between tests. Learning always takes two steps: arm with setArmed or toggleArmed, then call
 * handleTrigger, which stores the given snapshot and disarms. So every learn inside a loop needs
 * its own arming.
 */
#include "engine/learn/MidiLearnEngine.h"

#include <gtest/gtest.h>

namespace tuvo
{
namespace
{
using Trigger = MidiLearnEngine::Trigger;
using Snapshot = MidiLearnEngine::Snapshot;

// Channels go in as 1 to 16, as the tests use them, and numbers as 0 to 127; the casts only narrow
// them to the Trigger's byte fields.
Trigger note (int channel, int number) { return { Trigger::note, (std::uint8_t) channel, (std::uint8_t) number }; }
Trigger cc (int channel, int number) { return { Trigger::controlChange, (std::uint8_t) channel, (std::uint8_t) number }; }

// Builds a Snapshot from four intervals in semitones and four mute flags; any other Snapshot
// fields keep their defaults.
Snapshot chord (std::array<std::int8_t, 4> intervals, std::array<bool, 4> mutes)
{
    Snapshot s;
    s.intervals = intervals;
    s.mutes = mutes;
    return s;
}
} // namespace

//==============================================================================
TEST (MidiLearnEngine, LearningStoresTheChordOnceAndDisarms)
{
    MidiLearnEngine engine;
    const auto first = chord ({ 4, 7, 0, 0 }, { false, false, true, true });
    const auto second = chord ({ -5, 12, 3, 0 }, { false, true, false, true });

    // Arming must come before each learn, because the learn itself disarms, as the isArmed check
    // below shows.
    engine.toggleArmed();
    // A learn reports only learned, with recall and liveControl false, and the revision reads 1
    // after this first learn.
    const auto learned = engine.handleTrigger (note (1, 60), first);
    EXPECT_TRUE (learned.learned);
    EXPECT_FALSE (learned.recall);
    EXPECT_FALSE (learned.liveControl);
    EXPECT_FALSE (engine.isArmed());
    EXPECT_EQ (engine.getRevision(), 1);

    // The same trigger learned again replaces its chord.
    engine.toggleArmed();
    engine.handleTrigger (note (1, 60), second);
    // There is one entry, not two, because relearning a trigger overwrites it in place; the
    // overwrite still counts as a change, taking the revision to 2.
    ASSERT_EQ (engine.getMappings().size(), 1u);
    EXPECT_EQ (engine.getMappings()[0].snapshot, second);
    EXPECT_EQ (engine.getRevision(), 2);

    // Unarmed, a learned trigger recalls its stored chord and ignores the snapshot passed in, so
    // passing first still gives back second.
    const auto recalled = engine.handleTrigger (note (1, 60), first);
    EXPECT_TRUE (recalled.recall);
    EXPECT_EQ (recalled.snapshot, second);

    // The channel is part of the trigger, so note 60 on channel 2 has no mapping and the result
    // asks for live control instead of a recall.
    const auto other = engine.handleTrigger (note (2, 60), first);
    EXPECT_FALSE (other.recall);
    EXPECT_TRUE (other.liveControl);
    EXPECT_EQ (engine.getRevision(), 2) << "recalls change nothing";
}

TEST (MidiLearnEngine, ArmingRemovingAndClearing)
{
    MidiLearnEngine engine;
    engine.toggleArmed();
    EXPECT_TRUE (engine.isArmed());
    engine.toggleArmed();
    EXPECT_FALSE (engine.isArmed());

    // Each learn needs its own setArmed (true) because handleTrigger disarms; an empty snapshot is
    // enough here because only the triggers matter.
    for (const auto& t : { note (1, 60), cc (1, 11), note (2, 60) })
    {
        engine.setArmed (true);
        engine.handleTrigger (t, {});
    }
    ASSERT_EQ (engine.getMappings().size(), 3u);

    // Removal keeps the remaining mappings in order, so the channel 1 note stays before the
    // channel 2 note.
    engine.removeMapping (cc (1, 11));
    const auto rest = engine.getMappings();
    ASSERT_EQ (rest.size(), 2u);
    EXPECT_EQ (rest[0].trigger, note (1, 60));
    EXPECT_EQ (rest[1].trigger, note (2, 60));

    const int revision = engine.getRevision();
    // cc (9, 9) was never learned, yet the revision moves, so the revision counts calls to
    // removeMapping rather than actual removals.
    engine.removeMapping (cc (9, 9));
    EXPECT_EQ (engine.getRevision(), revision + 1) << "removing an absent trigger still counts";

    engine.setArmed (true);
    // clearAll empties the list and also disarms, and it counts as exactly one more revision.
    engine.clearAll();
    EXPECT_TRUE (engine.getMappings().empty());
    EXPECT_FALSE (engine.isArmed());
    EXPECT_EQ (engine.getRevision(), revision + 2);
    EXPECT_FALSE (engine.findMapping (note (1, 60)).has_value());
}

TEST (MidiLearnEngine, ALearnedChordIsHeardAtOnceAndListedInLearningOrder)
{
    // Every field at the ends of its range, on the triggers at the ends of theirs.
    const std::pair<Trigger, Snapshot> cases[] = {
        { note (16, 127), chord ({ -24, 24, -1, 1 }, { true, false, true, false }) },
        { cc (16, 127), chord ({ 24, -24, 0, 23 }, { false, true, false, true }) },
        { note (1, 0), chord ({ 0, 0, -24, 24 }, { false, false, false, false }) },
        { cc (1, 0), chord ({ 12, 7, 4, -12 }, { true, true, true, true }) },
    };

    MidiLearnEngine engine;
    // Each trigger is looked up with findMapping right after its learn, before getMappings is ever
    // read, so a lookup must see a chord the moment it is learned.
    for (const auto& [trigger, snapshot] : cases)
    {
        engine.setArmed (true);
        engine.handleTrigger (trigger, snapshot);
        EXPECT_EQ (engine.findMapping (trigger), snapshot) << "recalled before the list took it in";
    }

    // Learned again: keeps its place, with the new chord.
    engine.setArmed (true);
    // note (16, 127) is cases[0]. Relearning it with cases[3]'s chord must leave it first in the
    // list, which is why index 0 expects cases[3].second below.
    engine.handleTrigger (note (16, 127), cases[3].second);

    const auto list = engine.getMappings();
    ASSERT_EQ (list.size(), std::size (cases));
    for (size_t i = 0; i < list.size(); ++i)
    {
        EXPECT_EQ (list[i].trigger, cases[i].first);
        const auto expected = i == 0 ? cases[3].second : cases[i].second;
        EXPECT_EQ (list[i].snapshot, expected);
        EXPECT_EQ (engine.findMapping (cases[i].first), expected) << "recalled once listed";
    }

    EXPECT_TRUE (engine.hasControlChangeTrigger (127, 127));
    EXPECT_TRUE (engine.hasControlChangeTrigger (0, 0));
    EXPECT_FALSE (engine.hasControlChangeTrigger (1, 126));
}

//==============================================================================
TEST (MappingText, SerializesOneLinePerMappingAfterTheHeader)
{
    MidiLearnEngine engine;
    // An empty engine still writes the header line, ending in a newline.
    EXPECT_EQ (engine.serialize(), "TUVOMAP v1\n");

    engine.setArmed (true);
    engine.handleTrigger (cc (1, 11), chord ({ 4, 7, -5, 0 }, { false, false, false, true }));
    engine.setArmed (true);
    engine.handleTrigger (note (16, 127), chord ({ -24, 24, 0, 1 }, { true, true, true, true }));

    // Each line holds the kind, the channel, the number, the four intervals and the four mutes as
    // 0 or 1, separated by single spaces. Lines follow learning order, so the control change
    // learned first is written first.
    EXPECT_EQ (engine.serialize(), "TUVOMAP v1\n"
                                   "cc 1 11 4 7 -5 0 0 0 0 1\n"
                                   "note 16 127 -24 24 0 1 1 1 1 1\n");

    MidiLearnEngine copy;
    // deserialize returns how many mappings it read, and writing them back gives the same text
    // byte for byte.
    EXPECT_EQ (copy.deserialize (engine.serialize()), 2);
    EXPECT_EQ (copy.serialize(), engine.serialize());
}

TEST (MappingText, ParsingCases)
{
    struct Case
    {
        const char* name;
        std::string text;
        int count;
        std::vector<MidiLearnEngine::Mapping> expected;
    };

    // Each case is parsed into an engine that already holds one mapping, so every case also checks
    // that loading replaces rather than merges. The cases set the rules: channels clamp to 1..16,
    // numbers to 0..127 and intervals to -24..24. Any nonzero mute reads as true, and an unknown
    // short word such as pitch reads as a control change. A line with a missing field, a bare sign
    // or an overlong first word such as notebook is dropped while the other lines still load, and
    // a last line without a line end is still read.
    const Case cases[] = {
        { "one note line", "TUVOMAP v1\nnote 1 60 4 7 0 0 0 0 1 1\n", 1, { { note (1, 60), chord ({ 4, 7, 0, 0 }, { false, false, true, true }) } } },
        { "values clamped", "TUVOMAP v1\ncc 20 200 -30 30 0 0 5 0 0 0\n", 1, { { cc (16, 127), chord ({ -24, 24, 0, 0 }, { true, false, false, false }) } } },
        { "channel below range", "TUVOMAP v1\nnote 0 -4 0 0 0 0 0 0 0 0", 1, { { note (1, 0), chord ({ 0, 0, 0, 0 }, { false, false, false, false }) } } },
        { "unknown kind is a control change", "TUVOMAP v1\npitch 2 5 1 2 3 4 0 1 0 1\n", 1, { { cc (2, 5), chord ({ 1, 2, 3, 4 }, { false, true, false, true }) } } },
        { "a missing field skips only that line",
          "TUVOMAP v1\nnote 1 60 1 1 1 1 0 0 0 0\ncc 1 11 4 7 -5 0 0 0 0\nnote 1 62 2 2 2 2 1 1 1 1\n",
          2,
          { { note (1, 60), chord ({ 1, 1, 1, 1 }, { false, false, false, false }) },
            { note (1, 62), chord ({ 2, 2, 2, 2 }, { true, true, true, true }) } } },
        { "CRLF line ends", "TUVOMAP v1\r\ncc 1 12 0 7 0 0 1 0 1 1\r\nnote 3 40 -12 0 0 0 0 1 1 1\r\n", 2, { { cc (1, 12), chord ({ 0, 7, 0, 0 }, { true, false, true, true }) }, { note (3, 40), chord ({ -12, 0, 0, 0 }, { false, true, true, true }) } } },
        { "duplicates kept in order", "TUVOMAP v1\ncc 1 11 1 0 0 0 0 0 0 0\ncc 1 11 2 0 0 0 0 0 0 0\n", 2, { { cc (1, 11), chord ({ 1, 0, 0, 0 }, { false, false, false, false }) }, { cc (1, 11), chord ({ 2, 0, 0, 0 }, { false, false, false, false }) } } },
        { "blank and garbage lines skipped", "TUVOMAP v1\n\n# comment\nnote 1 1 0 0 0 0 0 0 0 0\n", 1, { { note (1, 1), chord ({ 0, 0, 0, 0 }, { false, false, false, false }) } } },
        { "a NUL byte skips only its line",
          std::string ("TUVOMAP v1\nnote 1 60 4 7 0 0 0 0 1 1") + '\0' + "\ncc 1 11 1 2 3 4 0 0 0 0\n",
          1,
          { { cc (1, 11), chord ({ 1, 2, 3, 4 }, { false, false, false, false }) } } },
        { "numbers beyond the int range clamp",
          "TUVOMAP v1\ncc 99999999999999999999 99999999999999999999 99999999999999999999 -99999999999999999999 "
          "4294967296 -4294967272 4294967296 0 0 0\n",
          1,
          { { cc (16, 127), chord ({ 24, -24, 24, -24 }, { true, false, false, false }) } } },
        { "any white space separates fields", "TUVOMAP v1\n\tnote\t1\v60 +4 7 0 0 0 0 1 1 trailing words\n", 1, { { note (1, 60), chord ({ 4, 7, 0, 0 }, { false, false, true, true }) } } },
        { "a long first word or a bare sign skips the line",
          "TUVOMAP v1\nnotebook 1 60 0 0 0 0 0 0 0 0\nnote 1 60 - 0 0 0 0 0 0 0\nnote 1 2 0 0 0 0 0 0 0 0\n",
          1,
          { { note (1, 2), chord ({ 0, 0, 0, 0 }, { false, false, false, false }) } } },
        { "header only clears", "TUVOMAP v1\n", 0, {} },
        { "header without line end clears", "TUVOMAP v1", 0, {} },
    };

    for (const auto& c : cases)
    {
        MidiLearnEngine engine;
        engine.setArmed (true);
        engine.handleTrigger (note (5, 5), {}); // something to replace
        // The seeded mapping has already moved the revision, so it is read here and the load must
        // add exactly one to it.
        const int revision = engine.getRevision();

        EXPECT_EQ (engine.deserialize (c.text), c.count) << c.name;
        // Every load with a valid header counts as exactly one revision, whatever it read, even an
        // empty list.
        EXPECT_EQ (engine.getRevision(), revision + 1) << c.name;

        const auto mappings = engine.getMappings();
        ASSERT_EQ (mappings.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < mappings.size(); ++i)
        {
            EXPECT_EQ (mappings[i].trigger, c.expected[i].trigger) << c.name << " #" << i;
            EXPECT_EQ (mappings[i].snapshot, c.expected[i].snapshot) << c.name << " #" << i;
        }
    }

    // A first duplicate wins every lookup.
    ASSERT_EQ (cases[6].name, std::string ("duplicates kept in order"));
    MidiLearnEngine engine;
    engine.deserialize (cases[6].text);
    // The first duplicate line has 1 as its first interval and the second has 2, so this shows
    // which one lookup returns.
    EXPECT_EQ (engine.findMapping (cc (1, 11))->intervals[0], 1);
}

TEST (MappingText, ReportsSkippedLinesButNotBlankOnes)
{
    MidiLearnEngine engine;
    MidiLearnEngine::LoadReport report;
    EXPECT_EQ (engine.deserialize ("TUVOMAP v1\n\nnote 1 60 0 0 0 0 0 0 0 0\n \r\ngarbage\nnote 1\r\n", &report), 1);
    EXPECT_EQ (report.skippedLines, 2);
    EXPECT_EQ (report.firstSkippedLine, 5);

    // Each load overwrites the report, so a load with nothing skipped resets both fields to 0.
    engine.deserialize ("TUVOMAP v1\nnote 1 60 0 0 0 0 0 0 0 0\n\n", &report);
    EXPECT_EQ (report.skippedLines, 0);
    EXPECT_EQ (report.firstSkippedLine, 0);
}

TEST (MappingText, TextWithoutTheHeaderChangesNothing)
{
    // The header must match exactly, in case and in version. Without it deserialize returns 0 and
    // leaves the list and the revision alone, unlike a header-only text, which clears.
    for (const std::string text : { "", "note 1 60 4 7 0 0 0 0 1 1\n", "tuvomap v1\n", "TUVOMAP v2\nnote 1 1 0 0 0 0 0 0 0 0\n" })
    {
        MidiLearnEngine engine;
        engine.setArmed (true);
        engine.handleTrigger (note (1, 60), {});

        EXPECT_EQ (engine.deserialize (text), 0) << text;
        EXPECT_EQ (engine.getRevision(), 1) << text;
        EXPECT_EQ (engine.getMappings().size(), 1u) << text;
    }
}
} // namespace tuvo

//==============================================================================
// Changes trigger by trigger, and the instance's own changes.
#include "engine/learn/MappingChanges.h"

#include <thread>

namespace tuvo
{
TEST (MappingChanges, BetweenTwoListsAndApplied)
{
    const auto a = chord ({ 1, 0, 0, 0 }, { false, true, true, true });
    const auto b = chord ({ 2, 0, 0, 0 }, { false, true, true, true });
    const auto c = chord ({ 3, 0, 0, 0 }, { false, true, true, true });
    const std::vector<MidiLearnEngine::Mapping> before { { note (1, 60), a }, { cc (2, 11), b }, { note (1, 62), c } };
    // 60 changed, CC 11 deleted, 62 unchanged (its later duplicate does not count), 70 new.
    const std::vector<MidiLearnEngine::Mapping> after { { note (1, 62), c }, { note (1, 60), b }, { note (1, 62), a }, { note (1, 70), a } };

    // Here the changed and new triggers come in the order they first appear in after, followed by
    // the deletion. Deleting CC 11 is a change whose chord is std::nullopt.
    const std::vector<mappings::Change> expected { { note (1, 60), b }, { note (1, 70), a }, { cc (2, 11), std::nullopt } };
    EXPECT_EQ (mappings::changesBetween (before, after), expected);
    // A list compared with itself gives no changes.
    EXPECT_TRUE (mappings::changesBetween (after, after).empty());

    // Applied to the list they came from, they give the same chords.
    auto list = before;
    // Each change alters the list, so apply returns true for every one.
    for (const auto& change : expected)
        EXPECT_TRUE (mappings::apply (list, change));
    for (const auto& trigger : { note (1, 60), note (1, 62), note (1, 70), cc (2, 11) })
        EXPECT_EQ (mappings::chordOf (list, trigger), mappings::chordOf (after, trigger));

    // A deletion takes every duplicate; a change already there changes nothing.
    list.push_back ({ note (1, 70), c });
    EXPECT_TRUE (mappings::apply (list, { note (1, 70), std::nullopt }));
    EXPECT_FALSE (mappings::chordOf (list, note (1, 70)).has_value());
    EXPECT_FALSE (mappings::apply (list, { note (1, 60), b }));

    // Every trigger has its own place.
    for (const auto& t : { note (1, 0), note (16, 127), cc (1, 0), cc (16, 127), cc (9, 64) })
        EXPECT_EQ (triggerAt (triggerIndex (t)), t);
}

TEST (MidiLearnEngine, OwnChangesAreLearnedDeletedAndClearedTriggersButNeverALoadedList)
{
    MidiLearnEngine engine;
    engine.deserialize ("TUVOMAP v1\nnote 1 60 0 0 0 0 1 1 1 1\nnote 1 61 0 0 0 0 1 1 1 1\n");
    EXPECT_FALSE (engine.hasOwnChanges()) << "a loaded list is nobody's change";

    engine.setArmed (true);
    engine.handleTrigger (cc (1, 20), {});
    engine.removeMapping (note (1, 60));

    std::vector<MidiLearnEngine::Mapping> list;
    // takeOwnChanges fills list with the current mappings (note 61 and cc 20) and returns the
    // indexes of the triggers this instance changed: the learned cc (1, 20) and the removed note
    // (1, 60). Taking them clears the set.
    auto own = engine.takeOwnChanges (list);
    EXPECT_EQ (own.count(), 2u);
    EXPECT_TRUE (own.test (triggerIndex (cc (1, 20))));
    EXPECT_TRUE (own.test (triggerIndex (note (1, 60))));
    EXPECT_EQ (list.size(), 2u);
    EXPECT_FALSE (engine.hasOwnChanges()) << "taken once";

    // restoreOwnChanges puts a taken set back. The take that follows clears it again, so clearAll
    // below starts from nothing.
    engine.restoreOwnChanges (own);
    EXPECT_TRUE (engine.hasOwnChanges());
    engine.takeOwnChanges (list);

    engine.clearAll();
    // clearAll marks each trigger it removed, note 61 and cc 20, giving two bits, and the list
    // comes back empty.
    own = engine.takeOwnChanges (list);
    EXPECT_EQ (own.count(), 2u) << "clearing changes the triggers it held";
    EXPECT_TRUE (list.empty());

    // Changes brought in from elsewhere are not this instance's own.
    EXPECT_TRUE (engine.applyChanges ({ { note (2, 5), Snapshot {} } }));
    EXPECT_FALSE (engine.hasOwnChanges());
    EXPECT_FALSE (engine.applyChanges ({ { note (2, 5), Snapshot {} } })) << "nothing new";
}

TEST (MidiLearnEngine, ChangesBroughtInNeverLoseAChordLearnedMeanwhileOnTheAudioThread)
{
    // The audio thread arms and learns 400 notes on channels 1 to 4 (1 + i / 128) across every
    // note number. Meanwhile the message thread applies 2000 single changes on control changes
    // only. Each note must still be there afterwards, whatever order the two threads ran in.
    MidiLearnEngine engine;
    constexpr int learned = 400;

    std::thread audio ([&] {
        for (int i = 0; i < learned; ++i)
        {
            engine.setArmed (true);
            engine.handleTrigger (note (1 + i / 128, i % 128), {});
        }
    });

    // The message thread keeps bringing in changes on other triggers (control changes).
    for (int round = 0; round < 2000; ++round)
        engine.applyChanges ({ { cc (1 + round % 16, round % 128), chord ({ (std::int8_t) (round % 24), 0, 0, 0 }, { true, true, true, true }) } });
    audio.join();

    const auto list = engine.getMappings();
    for (int i = 0; i < learned; ++i)
        EXPECT_TRUE (mappings::chordOf (list, note (1 + i / 128, i % 128)).has_value()) << "note " << i << " was lost";
}
} // namespace tuvo
