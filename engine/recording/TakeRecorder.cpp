/*
 * Each take is a chain of three objects. A TakeStream writes a fresh file, a WAV writer sits over
 * that stream, and a ThreadedWriter queues samples for the writer thread. The spin lock guards the
 * swap of that chain together with its channel count and pointers, so pushBlock sees either a
 * whole take or none. One TakeFailure lives as long as the recorder. It is cleared at each start
 * and stop, the stream records into it, and stopTake reads it to trim a failed file.
 */
#include "TakeRecorder.h"

#include "TakeStream.h"

#include <juce_events/juce_events.h>

namespace tuvo
{
namespace
{
constexpr int takeBitDepth = 24;
constexpr int streamBufferBytes = 32768;

/** "Take <start time>.wav", or with " (2)", " (3)" ... before ".wav" when that is taken. */
juce::File freshTakeFile (const juce::File& folder, juce::Time start)
{
    const auto name = "Take " + start.formatted ("%Y-%m-%d %H-%M-%S");
    auto file = folder.getChildFile (name + ".wav");

    // Counts up from 2 until a name is free, so a second take started within the same second gets
    // " (2)".
    for (int number = 2; file.exists(); ++number)
        file = folder.getChildFile (name + " (" + juce::String (number) + ").wav");

    return file;
}
} // namespace

TakeRecorder::TakeRecorder (juce::File takesFolder, int samplesToBuffer)
    : folder (std::move (takesFolder)),
      bufferSamples (samplesToBuffer),
      failure (std::make_unique<TakeFailure>())
{
    writerThread.startThread();
}

TakeRecorder::~TakeRecorder()
{
    stopTake();
    writerThread.stopThread (5000);
}

juce::File TakeRecorder::startTake (double processorSampleRate, int channels)
{
    JUCE_ASSERT_MESSAGE_THREAD
    stopTake();

    // Reset first so that getStartProblem never reports the reason from an earlier start.
    startProblem = StartProblem::none;
    startProblemDetail.clear();

    if (processorSampleRate <= 0.0 || channels < 1)
    {
        startProblem = StartProblem::noAudio;
        return {};
    }

    const auto folderProblem = [this] (const juce::String& why) {
        startProblem = StartProblem::folderProblem;
        startProblemDetail = folder.getFullPathName() + ": " + why;
        return juce::File();
    };

    if (folder.existsAsFile())
        return folderProblem ("it is a file, not a folder");

    if (const auto made = folder.createDirectory(); made.failed())
        return folderProblem (made.getErrorMessage());

    const auto file = freshTakeFile (folder, juce::Time::getCurrentTime());

    // createWriterFor writes the WAV header through the stream, so a byteLimit smaller than the
    // header already fails at this point.
    failure->clear();
    auto takeStream = std::make_unique<TakeStream> (file, *failure, streamBufferBytes, byteLimit);
    if (! takeStream->openedOk())
        return folderProblem (takeStream->getStatus().getErrorMessage());

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> wavWriter (
        wav.createWriterFor (takeStream.get(), processorSampleRate, (unsigned int) channels, takeBitDepth, {}, 0));

    if (wavWriter == nullptr || failure->hasFailed())
    {
        const auto why = failure->getReason();
        wavWriter.reset();
        takeStream.reset();
        // The half-made file is removed so that a failed start leaves nothing in the folder.
        file.deleteFile();
        return folderProblem (why.isNotEmpty() ? why : juce::String ("no WAV file can be written"));
    }

    takeStream.release(); // the WAV writer owns it now

    // bufferSamples sizes the ThreadedWriter's queue per channel; when it is full, write() returns
    // false and pushBlock drops the block.
    auto threaded = std::make_unique<juce::AudioFormatWriter::ThreadedWriter> (wavWriter.release(), writerThread, bufferSamples);
    // The pointer array is allocated here on the message thread and swapped in under the lock, so
    // pushBlock never allocates.
    std::vector<const float*> pointers ((size_t) channels);

    {
        const juce::SpinLock::ScopedLockType lock (writerLock);
        writer = std::move (threaded);
        numChannels = channels;
        channelPointers.swap (pointers);
        samplesWritten = 0;
        sampleRate = processorSampleRate;
    }

    currentFile = file.getFullPathName();
    return file;
}

juce::String TakeRecorder::stopTake()
{
    // The chain is taken out under the lock, so pushBlock's try-lock finds no writer from this
    // point on.
    std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> closing;

    {
        const juce::SpinLock::ScopedLockType lock (writerLock);
        closing = std::move (writer);
    }

    // Destroying the writer outside the lock writes what is still buffered and closes
    // the file, while the audio thread goes on finding no take.
    closing.reset();

    // Cleared first, so an idle stop reports an empty path and no failure.
    lastStop = {};
    lastStop.path = std::exchange (currentFile, {});

    if (lastStop.path.isNotEmpty() && failure->hasFailed())
    {
        // What reached the file stays, with a header that claims no more than that.
        lastStop.writeFailed = true;
        lastStop.failure = failure->getReason();
        // The trim returns -1 when it cannot mend the header, and jmax then reports 0 seconds.
        lastStop.seconds = juce::jmax (0.0, trimTakeToWhatWasWritten (juce::File (lastStop.path)));
    }

    // Cleared here so that the failure flag never carries over to the next take.
    failure->clear();
    return lastStop.path;
}

bool TakeRecorder::hasWriteFailed() const noexcept
{
    return failure->hasFailed();
}

int TakeRecorder::getElapsedSeconds() const
{
    // For example, 96000 samples at 48000 Hz gives 2 seconds. It reads 0 before any take has set a
    // rate.
    return sampleRate > 0.0 ? (int) ((double) samplesWritten.load() / sampleRate) : 0;
}

void TakeRecorder::pushBlock (const juce::AudioBuffer<float>& buffer) noexcept
{
    // A try-lock, so the audio thread never waits while startTake or stopTake swaps the chain.
    const juce::SpinLock::ScopedTryLockType lock (writerLock);

    if (! lock.isLocked() || writer == nullptr)
        return;

    const int numSamples = buffer.getNumSamples();
    const int blockChannels = buffer.getNumChannels();

    if (numChannels < 1 || blockChannels < 1 || numSamples < 1)
        return;

    for (int channel = 0; channel < numChannels; ++channel)
        channelPointers[(size_t) channel] = buffer.getReadPointer (std::min (channel, blockChannels - 1));

    // write() returns false when the queue lacks room for the whole block; only accepted samples
    // are counted.
    if (writer->write (channelPointers.data(), numSamples))
        samplesWritten += numSamples;
}
} // namespace tuvo
