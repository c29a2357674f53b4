#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <limits>

namespace tuvo
{
/** Whether, and why, writing a take failed. Set by the take writer thread, read by any. */
class TakeFailure final
{
public:
    bool hasFailed() const noexcept { return failed.load(); }
    /** Why ("No space left on device"); empty before a failure. */
    juce::String getReason() const;

    /** Records the first failure; later ones keep the first reason. */
    void set (const juce::String& reason);
    void clear();

private:
    std::atomic<bool> failed { false };
    juce::CriticalSection lock;
    juce::String firstReason;
};

/*  The file a take is written to. It notices the first write that fails (a full disk,
    a device gone) and from then on refuses every write, so that nothing more is claimed
    than what reached the file; the recorder then stops the take and mends its header.
    Written by the take writer thread.
*/
class TakeStream final : public juce::OutputStream
{
public:
    /** Opens the file for writing from its start; failures go to `failure`. `byteLimit`
        makes writes beyond that size fail as a full disk would (tests). */
    TakeStream (const juce::File& file, TakeFailure& failure, int bufferBytes,
                std::uint64_t byteLimit = std::numeric_limits<std::uint64_t>::max());
    ~TakeStream() override;

    bool openedOk() const noexcept { return inner.openedOk(); }
    juce::Result getStatus() const { return inner.getStatus(); }

    void flush() override;
    juce::int64 getPosition() override { return inner.getPosition(); }
    bool setPosition (juce::int64 newPosition) override;
    bool write (const void* data, size_t numBytes) override;

private:
    juce::FileOutputStream inner;
    TakeFailure& failure;
    const std::uint64_t limit;
};

/** After a take's writing failed: makes the WAV file's header claim exactly the whole
    sample frames the file holds, and cuts off a partial frame. Returns the seconds of
    sound it holds, or -1 when the file is not a WAV file of this program's kind. */
double trimTakeToWhatWasWritten (const juce::File& file);
} // namespace tuvo
