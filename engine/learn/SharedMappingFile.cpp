#include "SharedMappingFile.h"

#include "MappingChanges.h"
#include "engine/platform/RegularFile.h"
#include "engine/platform/SettingsFileCheck.h"

#include <juce_events/juce_events.h>

namespace tuvo
{
namespace
{
/** Far beyond any real list (every one of the 4096 triggers is about 150 KB), and small
    enough to read on the message thread without a pause anyone notices. */
constexpr std::uint64_t maxFileBytes = std::uint64_t (16) << 20;

using Mapping = MidiLearnEngine::Mapping;
} // namespace

SharedMappingFile::SharedMappingFile (juce::File sharedFile, juce::uint32 retryDelay)
    : file (std::move (sharedFile)),
      retryDelayMs (retryDelay)
{
}

SharedMappingFile::Reading SharedMappingFile::read() const
{
    platform::ReadProblem problem = platform::ReadProblem::none;
    const auto text = platform::readRegularFile (file, maxFileBytes, &problem);

    if (! text.has_value())
        return { problem == platform::ReadProblem::missing ? Content::missing : Content::unusable, {} };

    auto list = mappings::parse (*text);

    if (! list.has_value())
        return { Content::damaged, {} };

    return { Content::list, std::move (*list) };
}

bool SharedMappingFile::load (MidiLearnEngine& engine)
{
    if (file == juce::File())
        return false;

    platform::removeStaleTemporaries (file);
    baselineStamp = platform::stampOf (file);
    auto reading = read();
    fileHeldList = reading.content == Content::list;

    if (fileHeldList)
    {
        baseline = reading.list;
        engine.load (std::move (reading.list));
    }

    return fileHeldList;
}

bool SharedMappingFile::write (const std::vector<Mapping>& list)
{
    platform::FileStamp written;

    if (const auto result = platform::replaceFileAtomically (file, mappings::format (list), &written); result.failed())
    {
        storeProblem = file.getParentDirectory().getFullPathName() + ": " + result.getErrorMessage();
        return false;
    }

    baseline = list;
    baselineStamp = written;
    fileHeldList = true;
    storeProblem.clear();
    return true;
}

bool SharedMappingFile::waitingToRetry() const
{
    // The millisecond counter wraps: compared as a signed difference.
    return retryPending && (juce::int32) (juce::Time::getMillisecondCounter() - retryAfterMs) < 0;
}

void SharedMappingFile::sync (MidiLearnEngine& engine)
{
    std::vector<mappings::Change> none;
    sync (engine, none, {});
}

void SharedMappingFile::sync (MidiLearnEngine& engine, std::vector<mappings::Change>& carried, Effort effort)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (file == juce::File())
    {
        carried.clear(); // nowhere to store them: they are dropped with the file
        return;
    }

    const bool ownChangesWaiting = engine.hasOwnChanges() || ! carried.empty();

    if (ownChangesWaiting ? (! effort.ignoreBackoff && waitingToRetry()) : platform::stampOf (file) == baselineStamp)
        return;

    const auto keepForLater = [this] (const MidiLearnEngine::TriggerSet& touched, MidiLearnEngine& e) {
        e.restoreOwnChanges (touched);
        retryPending = true;
        retryAfterMs = juce::Time::getMillisecondCounter() + retryDelayMs;
    };

    if (ownChangesWaiting)
    {
        if (const auto made = file.getParentDirectory().createDirectory(); made.failed())
        {
            storeProblem = file.getParentDirectory().getFullPathName() + ": " + made.getErrorMessage();
            return keepForLater ({}, engine);
        }
    }

    // No other instance reads or writes the file meanwhile; when one is at it, this one
    // comes back at its next sync (or waits for it, when asked to).
    const platform::FolderLock folderLock (file.getParentDirectory(), ownChangesWaiting ? effort.lockWaitMs : 0);
    if (! folderLock.isHeld())
    {
        if (ownChangesWaiting && ! folderLock.isBusy())
        {
            storeProblem = file.getParentDirectory().getFullPathName() + ": the folder cannot be opened";
            return keepForLater ({}, engine);
        }
        return;
    }

    const auto stampRead = platform::stampOf (file);
    auto reading = read();

    std::vector<Mapping> mine;
    const auto touched = engine.takeOwnChanges (mine);
    retryPending = false;

    // This instance's changes, the carried ones first so that the engine's later ones
    // win, and every trigger they touch.
    std::vector<mappings::Change> own;
    MidiLearnEngine::TriggerSet ownTriggers = touched;
    for (const auto& change : carried)
    {
        if (! touched.test (triggerIndex (change.trigger)))
        {
            own.push_back (change);
            ownTriggers.set (triggerIndex (change.trigger));
        }
    }
    for (auto& change : mappings::changesOf (mine, touched))
        own.push_back (std::move (change));

    if (reading.content != Content::list)
    {
        // Nothing to merge with. What the file held is gone for this instance: when a
        // list appears there again, it only brings chords in.
        baseline.clear();
        baselineStamp = stampRead;
        fileHeldList = false;

        if (own.empty())
            return;

        // A file that cannot be read is not written over; a damaged one is kept aside
        // (what a link points to, so that the link stays).
        auto next = mine;
        for (const auto& change : own)
            mappings::apply (next, change);

        const auto target = platform::linkedTarget (file);
        if (reading.content == Content::unusable)
            storeProblem = file.getFullPathName() + ": it cannot be read, so it is not written over";
        else if (reading.content == Content::damaged && ! target.moveFileTo (platform::setAsideFileFor (target)))
            storeProblem = file.getFullPathName() + ": it is damaged and cannot be moved aside";
        else if (write (next))
        {
            carried.clear();
            return;
        }

        return keepForLater (touched, engine);
    }

    fileHeldList = true;
    auto theirs = mappings::changesBetween (baseline, reading.list);

    if (! own.empty())
    {
        auto next = reading.list;
        bool changed = false;

        for (const auto& change : own)
            changed = mappings::apply (next, change) || changed;

        if (changed && ! write (next))
            return keepForLater (touched, engine);

        if (! changed)
        {
            baseline = std::move (next);
            baselineStamp = stampRead;
            storeProblem.clear();
        }
        carried.clear();
    }
    else
    {
        baseline = std::move (reading.list);
        baselineStamp = stampRead;
    }

    // What other instances changed, except on the triggers this one changed itself:
    // there its own change, the later one, has just been written.
    theirs.erase (std::remove_if (theirs.begin(), theirs.end(),
                                  [&] (const mappings::Change& c) { return ownTriggers.test (triggerIndex (c.trigger)); }),
                  theirs.end());

    if (! theirs.empty())
        engine.applyChanges (theirs);
}
} // namespace tuvo
