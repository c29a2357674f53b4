#pragma once

#include "MappingChanges.h"
#include "MidiLearnEngine.h"
#include "SharedMappingFile.h"

#include <juce_events/juce_events.h>

#include <mutex>
#include <string>
#include <vector>

namespace tuvo
{
/*  Keeps an instance's learned chords and the player's shared mapping file in step, on
    the message thread, whether or not a window is open: a timer of its own stores what
    the instance learned, deleted or cleared within a fraction of a second and takes up
    what other instances stored. Going away, and before a restored state replaces the
    list, it waits a bounded time for another process's hold on the file instead of
    giving up; what still cannot be stored is kept and stored later, never dropped.
*/
class MappingStore final : private juce::Timer,
                           private juce::AsyncUpdater
{
public:
    /** How often the timer looks, and how long a final store waits for the folder lock. */
    static constexpr int intervalMs = 250, finalLockWaitMs = 2000;

    /** Loads the file into the engine and starts the timer. An empty file means no
        shared file: nothing is read, written or timed. The thread the host makes its
        instances on (the message thread, or an LV2 host's own). */
    MappingStore (MidiLearnEngine& engine, juce::File file);
    /** Stores what waits, waiting for the lock if need be. On the message thread, or on
        another while the message thread runs (it is held still meanwhile). */
    ~MappingStore() override;

    /** Stores what waits and takes up other instances' changes now (what the timer
        does). Message thread. */
    void sync();

    /** Replaces the engine's list with a saved state's text form. This instance's
        changes not yet stored are stored first, or kept to be stored later: the state
        never loses them, nor does it write the file itself. With `onlyWithoutSharedList`
        the state's list is taken only while the file holds none. On the message thread
        the store happens at once; on another thread (a host restoring state there) the
        list is replaced at once and the store is handed to the message thread. Any
        thread but the audio thread. */
    void restoreList (const std::string& text, bool onlyWithoutSharedList);

    const juce::File& getFile() const noexcept { return sharedFile.getFile(); }
    /** Whether the file held a mapping list when it was last read. Any thread. */
    bool heldAList() const noexcept { return sharedFile.heldAList(); }
    /** Why learned chords cannot be stored right now; empty while they can. Message thread. */
    const juce::String& getStoreProblem() const noexcept { return sharedFile.getStoreProblem(); }

private:
    void timerCallback() override { sync(); }
    void handleAsyncUpdate() override { store (SharedMappingFile::Effort { finalLockWaitMs, true }); }
    void store (SharedMappingFile::Effort effort);
    /** Takes the engine's changes not yet stored out of it, to be stored later. */
    void carryOwnChanges();

    MidiLearnEngine& engine;
    SharedMappingFile sharedFile;
    std::mutex carriedLock; // never taken on the audio thread
    std::vector<mappings::Change> carried;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MappingStore)
};
} // namespace tuvo
