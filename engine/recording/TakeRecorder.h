#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace tuvo
{
class TakeFailure;

/*  Records what leaves the processor to 24-bit WAV takes, one file per take, named
    "Take <local start time>.wav" in a folder of the user's music folder.

    The audio thread hands over each processed block with pushBlock(), which only tries
    the recorder's spin lock and never waits: a block that meets the lock held, or a
    full buffer, is dropped from the take and not counted. A background thread,
    "Tuvo take writer", drains a 131072-sample buffer to disk. The message thread starts
    and stops takes; stopping (or destroying the recorder) writes every buffered sample
    and closes the file. A take that cannot start says why; a take whose writing fails
    (a full disk) raises a flag, and when it is stopped its file keeps what was written,
    with a header that says so.
*/
class TakeRecorder final
{
public:
    /** Samples per channel buffered between the audio thread and the disk. */
    static constexpr int defaultBufferSamples = 131072;

    /** Why a take did not start. */
    enum class StartProblem
    {
        none,
        noAudio,       // no sample rate: no device runs
        folderProblem, // the takes folder cannot be made or written in
    };

    /** How the last take ended. */
    struct StopReport
    {
        juce::String path; // empty when no take was open
        bool writeFailed = false;
        juce::String failure; // why writing failed ("No space left on device")
        double seconds = 0.0; // of sound in the file, after a failure
    };

    /** Starts the writer thread. Takes go into `folder` (created when a take starts).
        Message thread. */
    explicit TakeRecorder (juce::File folder, int bufferSamples = defaultBufferSamples);

    /** Makes the writes of the next takes fail beyond this many bytes per file, as on a
        disk with only that much room left (tests). Message thread, between takes. */
    void simulateDiskRoom (std::uint64_t bytes) noexcept { byteLimit = bytes; }
    /** Closes any open take with everything buffered, then stops the writer thread. */
    ~TakeRecorder();

    //==============================================================================
    /** Closes any open take, then opens a new one at the sample rate (Hz) with the
        channel count. Returns the new file, or an empty file when the rate is not
        positive, the folder or file cannot be written, or no writer can be made; then
        getStartProblem() says why. Message thread. */
    juce::File startTake (double processorSampleRate, int channels);

    /** Why the last startTake() gave no take, and for a folder problem, the folder's
        path and the system's reason. Message thread. */
    StartProblem getStartProblem() const noexcept { return startProblem; }
    juce::String getStartProblemDetail() const { return startProblemDetail; }

    /** Closes the open take, writing everything buffered. Returns its path, or an empty
        string when idle. After a failed write the file is trimmed to the whole frames it
        holds. The audio thread never waits for this. Message thread. */
    juce::String stopTake();

    /** How the last stopTake() went. Message thread. */
    const StopReport& getLastStop() const noexcept { return lastStop; }

    /** True once writing the open take failed: it should be stopped. Any thread. */
    bool hasWriteFailed() const noexcept;

    /** True while a take is open. Message thread. */
    bool isRecording() const { return currentFile.isNotEmpty(); }

    /** Whole seconds of samples accepted for the open take. Message thread. */
    int getElapsedSeconds() const;

    /** Samples per channel accepted for the open take since it started. Any thread. */
    juce::int64 getSamplesWritten() const noexcept { return samplesWritten.load(); }

    //==============================================================================
    /** Hands a processed block to the open take, if any, without waiting: when the lock
        is held or the buffer lacks room the block is dropped and not counted. A block
        with fewer channels than the take (the device's outputs changed mid-take, as
        JACK does when ports are connected) fills the take's further channels with its
        last one. Audio thread. */
    void pushBlock (const juce::AudioBuffer<float>& buffer) noexcept;

private:
    const juce::File folder;
    const int bufferSamples;
    std::uint64_t byteLimit = std::numeric_limits<std::uint64_t>::max();

    juce::TimeSliceThread writerThread { "Tuvo take writer" };
    juce::SpinLock writerLock;
    std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> writer;
    int numChannels = 0;
    std::vector<const float*> channelPointers; // one per take channel, for pushBlock
    double sampleRate = 0.0;
    std::atomic<juce::int64> samplesWritten { 0 };
    juce::String currentFile;
    std::unique_ptr<TakeFailure> failure; // of the open take's file
    StartProblem startProblem = StartProblem::none;
    juce::String startProblemDetail;
    StopReport lastStop;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TakeRecorder)
};

static_assert (std::atomic<juce::int64>::is_always_lock_free, "the sample counter must be lock-free");
} // namespace tuvo
