#include "MappingStore.h"

#include <optional>

namespace tuvo
{
MappingStore::MappingStore (MidiLearnEngine& e, juce::File file)
    : engine (e),
      sharedFile (std::move (file))
{
    if (sharedFile.getFile() == juce::File())
        return;

    sharedFile.load (engine);
    startTimer (intervalMs);
}

MappingStore::~MappingStore()
{
    // A host may destroy its instance on a thread of its own (an LV2 host does, beside the
    // message thread JUCE runs for the plug-in): the message thread is held still while
    // the timer stops and the last store runs, so that neither meets a callback.
    std::optional<juce::MessageManagerLock> holdMessageThread;
    if (! juce::MessageManager::existsAndIsLockedByCurrentThread())
        holdMessageThread.emplace();

    stopTimer();
    cancelPendingUpdate();
    store ({ finalLockWaitMs, true });
}

void MappingStore::sync()
{
    store ({});
}

void MappingStore::store (SharedMappingFile::Effort effort)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    std::vector<mappings::Change> waiting;
    {
        const std::scoped_lock lock (carriedLock);
        waiting.swap (carried);
    }

    sharedFile.sync (engine, waiting, effort);

    if (waiting.empty())
        return;

    // Not stored: kept before anything carried meanwhile, which is later.
    const std::scoped_lock lock (carriedLock);
    waiting.insert (waiting.end(), carried.begin(), carried.end());
    carried.swap (waiting);
}

void MappingStore::carryOwnChanges()
{
    std::vector<MidiLearnEngine::Mapping> list;
    const auto touched = engine.takeOwnChanges (list);

    if (touched.none())
        return;

    const std::scoped_lock lock (carriedLock);
    for (auto& change : mappings::changesOf (list, touched))
        carried.push_back (std::move (change));
}

void MappingStore::restoreList (const std::string& text, bool onlyWithoutSharedList)
{
    const bool onMessageThread = juce::MessageManager::existsAndIsCurrentThread();

    if (onMessageThread)
        store ({ finalLockWaitMs, true });

    if (onlyWithoutSharedList && heldAList())
        return;

    carryOwnChanges();
    engine.deserialize (text);

    if (! onMessageThread)
        triggerAsyncUpdate();
}
} // namespace tuvo
