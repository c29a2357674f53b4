#pragma once

#include "MappingChanges.h"
#include "MidiLearnEngine.h"
#include "engine/platform/SharedFile.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

namespace tuvo
{
/*  The player's learned chords, shared by every instance (the app and each plug-in)
    through one file, with nothing silently lost.

    No instance writes its list over the file. When an instance writes, it reads the
    file as it is now and applies to it only its own changes since it last read or
    wrote it (each learned, deleted or cleared trigger); a trigger it did not touch keeps
    what the file says. When the file changed and the instance has no change of its own
    waiting, it takes up the file's changes: new and changed chords, and deletions. The
    read-change-write is done under a lock on the file's folder, so two processes never
    interleave, and the new file replaces the old at once.

    A file that is not a mapping list (no header) is never written over: before the
    instance's next write it is kept aside as "<name>.bad", and the instance's whole
    list is written in its place; a missing file is written the same way. A file that
    cannot be read at all (a folder, no permission) is left alone, and the changes wait.
    Message thread.
*/
class SharedMappingFile final
{
public:
    /** An empty file means no shared file: nothing is read or written. Changes that could
        not be stored are tried again after `retryDelayMs`. */
    explicit SharedMappingFile (juce::File file, juce::uint32 retryDelayMs = 1000);

    /** Loads the file into the engine (its list, nobody's change) and removes what
        writers that ended half way left beside it. Returns whether the file held a
        mapping list. */
    bool load (MidiLearnEngine& engine);

    /** How hard a sync tries to store what waits. */
    struct Effort
    {
        int lockWaitMs = 0;         // how long to wait for another process's hold on the folder
        bool ignoreBackoff = false; // try at once, even just after a failed try
    };

    /** Writes this instance's own changes into the file, or takes up the file's changes
        when it changed. Cheap when neither happened (one stat call). `carried` holds
        changes of this instance's that were taken out of its engine before its list was
        replaced (a restored state); they are stored as its own, older than the engine's,
        and emptied once they are. */
    void sync (MidiLearnEngine& engine, std::vector<mappings::Change>& carried, Effort effort);
    /** The same with nothing carried, at the usual effort. */
    void sync (MidiLearnEngine& engine);

    /** Whether the file held a mapping list when it was last read. */
    bool heldAList() const noexcept { return fileHeldList.load(); }

    /** Why this instance's changes cannot be stored ("... is a folder", "Read-only file
        system"); empty while they can. */
    const juce::String& getStoreProblem() const noexcept { return storeProblem; }

    const juce::File& getFile() const noexcept { return file; }

private:
    enum class Content
    {
        list,
        missing,
        damaged, // a readable file that is not a mapping list
        unusable // a folder, a FIFO, unreadable, too large
    };

    struct Reading
    {
        Content content = Content::missing;
        std::vector<MidiLearnEngine::Mapping> list;
    };

    Reading read() const;
    /** Whether changes that could not be stored wait for their next try. */
    bool waitingToRetry() const;
    /** Writes the list as the file's text; on success the list is the new baseline, on
        failure the reason is the store problem. */
    bool write (const std::vector<MidiLearnEngine::Mapping>& list);

    const juce::File file;
    const juce::uint32 retryDelayMs;
    /** The file's list as this instance last read or wrote it, and its stamp then. */
    std::vector<MidiLearnEngine::Mapping> baseline;
    platform::FileStamp baselineStamp;
    std::atomic<bool> fileHeldList { false }; // read by a state restore on any thread
    /** After a failed write, the next try waits until then (Time::getMillisecondCounter). */
    juce::uint32 retryAfterMs = 0;
    bool retryPending = false;
    juce::String storeProblem;

    JUCE_DECLARE_NON_COPYABLE (SharedMappingFile)
};
} // namespace tuvo
