/*
 * Checks the take recorder against real WAV files in a temporary folder. Most tests start a take,
 * feed it blocks from the test or from an audio thread, stop it, and read the file back with
 * JUCE's WAV reader to compare format, length and samples. A counting signal lets each read sample
 * be matched to its exact position, because every count survives 24-bit integer storage. The cases
 * cover start failures and their reasons, a simulated full disk, name clashes, starting and
 * stopping while blocks arrive, channel-count changes, a bounded buffer, destruction mid-take, and
 * the processor feeding the recorder.
 */
#include "engine/recording/TakeRecorder.h"
#include "engine/PluginProcessor.h"
#include "tests/support/ProcessorFixtures.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <thread>

namespace tuvo
{
namespace
{
/** A temporary takes folder for one test, removed with everything above it that the
    recorder created. */
struct TakesFolder
{
    // Deleting root rather than folder also removes the intermediate Music folder, which the
    // recorder has to create for the first take.
    ~TakesFolder() { root.deleteRecursively(); }

    // The false argument keeps the search to direct children, so only takes written straight into
    // the folder are listed.
    juce::Array<juce::File> takes() const { return folder.findChildFiles (juce::File::findFiles, false, "*.wav"); }

    juce::File root = juce::File::createTempFile ("chordwell-takes");
    juce::File folder = root.getChildFile ("Music/Chordwell");
};

// An unreadable file leaves every field at its default: zero rate, channels and bits,
// floatingPoint true and an empty buffer. Each format check on such a take then fails.
struct Take
{
    double sampleRate = 0.0;
    int channels = 0;
    int bits = 0;
    bool floatingPoint = true;
    juce::AudioBuffer<float> audio;
};

Take readTake (const juce::File& file)
{
    juce::WavAudioFormat wav;
    // The true argument hands the stream to the reader. A missing or non-WAV file gives a null
    // reader.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
    Take take;
    if (reader == nullptr)
        return take;

    take.sampleRate = reader->sampleRate;
    take.channels = (int) reader->numChannels;
    take.bits = (int) reader->bitsPerSample;
    take.floatingPoint = reader->usesFloatingPointData;
    // The buffer holds exactly the frame count in the header, so a take's length is what the
    // header claims, not what the file size implies.
    take.audio.setSize (take.channels, (int) reader->lengthInSamples);
    // Reads every frame from the file's start into the buffer's start. A 24-bit sample n comes
    // back as n / 2^23, which countOf inverts.
    reader->read (&take.audio, 0, take.audio.getNumSamples(), 0, true, true);
    return take;
}

/** The count wraps after this many samples, a multiple of every block size used here
    and below 2^22, so that each count is exact in 24 bits. */
constexpr int countPeriod = 96 * 1000 * 40;

/** Block `index` of a counting signal: sample k holds (k mod period) / 2^23. */
void fillCountingBlock (juce::AudioBuffer<float>& block, int index)
{
    // Counts continue across blocks, and every channel gets the same values: block 3 of 480
    // samples starts at count 1440. The int64 product keeps long runs from overflowing before the
    // wrap.
    for (int c = 0; c < block.getNumChannels(); ++c)
        for (int i = 0; i < block.getNumSamples(); ++i)
            block.setSample (c, i, (float) (((juce::int64) index * block.getNumSamples() + i) % countPeriod) / 8388608.0f);
}

// Rounding absorbs float error, so 1440 / 2^23 read back gives exactly 1440.
int countOf (float sample)
{
    return (int) std::lround (sample * 8388608.0);
}
} // namespace

// Even with no blocks pushed, stopping writes a header that a reader accepts, with the given rate
// and channels, 24-bit integer samples and zero frames.
TEST (TakeRecorder, AStartedAndStoppedTakeIsAValid24BitWav)
{
    TakesFolder takes;
    TakeRecorder recorder (takes.folder);
    EXPECT_FALSE (recorder.isRecording());

    // A failed start returns a default File. That is why the test asserts against it before using
    // the path.
    const auto file = recorder.startTake (44100.0, 2);
    ASSERT_NE (file, juce::File());
    EXPECT_TRUE (recorder.isRecording());
    EXPECT_EQ (file.getParentDirectory(), takes.folder);
    EXPECT_TRUE (file.getFileName().startsWith ("Take "));
    EXPECT_TRUE (file.getFileName().endsWith (".wav"));

    EXPECT_EQ (recorder.stopTake(), file.getFullPathName());
    EXPECT_FALSE (recorder.isRecording());
    EXPECT_EQ (recorder.stopTake(), "") << "stopping when idle gives nothing";

    const auto take = readTake (file);
    EXPECT_EQ (take.sampleRate, 44100.0);
    EXPECT_EQ (take.channels, 2);
    EXPECT_EQ (take.bits, 24);
    EXPECT_FALSE (take.floatingPoint);
    EXPECT_EQ (take.audio.getNumSamples(), 0);
}

TEST (TakeRecorder, ATakeThatCannotStartSaysWhy)
{
    TakesFolder takes;
    TakeRecorder recorder (takes.folder);

    // A zero sample rate is refused as noAudio before anything is written, so the folder stays
    // without takes.
    EXPECT_EQ (recorder.startTake (0.0, 2), juce::File());
    EXPECT_EQ (recorder.getStartProblem(), TakeRecorder::StartProblem::noAudio);
    EXPECT_FALSE (recorder.isRecording());
    EXPECT_TRUE (takes.takes().isEmpty());

    // The folder is a file, sits behind a loop of links, or inside a file: the folder is
    // named with the reason, not the audio device.
    const auto parent = takes.folder.getParentDirectory();
    parent.createDirectory();
    // File::create makes an empty file where the takes folder should be. The recorder cannot make
    // a directory there, so it reports folderProblem with the path and the reason.
    takes.folder.create();
    EXPECT_EQ (recorder.startTake (48000.0, 1), juce::File());
    EXPECT_EQ (recorder.getStartProblem(), TakeRecorder::StartProblem::folderProblem);
    EXPECT_EQ (recorder.getStartProblemDetail(), takes.folder.getFullPathName() + ": it is a file, not a folder");

    takes.folder.deleteFile();
    // Two links that point at each other mean that resolving loop-a/Chordwell never reaches a real
    // folder. The detail need only begin with the path.
    ASSERT_TRUE (parent.getChildFile ("loop-b").createSymbolicLink (parent.getChildFile ("loop-a"), true));
    ASSERT_TRUE (parent.getChildFile ("loop-a").createSymbolicLink (parent.getChildFile ("loop-b"), true));
    TakeRecorder looped (parent.getChildFile ("loop-a/Chordwell"));
    EXPECT_EQ (looped.startTake (48000.0, 1), juce::File());
    EXPECT_EQ (looped.getStartProblem(), TakeRecorder::StartProblem::folderProblem);
    EXPECT_TRUE (looped.getStartProblemDetail().startsWith (parent.getChildFile ("loop-a/Chordwell").getFullPathName() + ": "))
        << looped.getStartProblemDetail();

    // Once the folder can be made, a take starts and there is no problem to tell.
    EXPECT_NE (recorder.startTake (48000.0, 1), juce::File());
    // The same recorder that failed before now succeeds, because the blocking file is gone. A
    // successful start resets the problem to none.
    EXPECT_EQ (recorder.getStartProblem(), TakeRecorder::StartProblem::none);
    recorder.stopTake();
}

TEST (TakeRecorder, AFullDiskStopsTheTakeWhichKeepsWhatWasWrittenWithAHeaderToMatch)
{
    TakesFolder takes;
    // 200 KiB is 204800 bytes. simulateDiskRoom makes the writer thread meet a full-disk error
    // once the take reaches that size.
    constexpr std::uint64_t diskRoom = 200 * 1024; // what the disk still takes
    TakeRecorder recorder (takes.folder);
    recorder.simulateDiskRoom (diskRoom);

    const auto file = recorder.startTake (48000.0, 2);
    ASSERT_NE (file, juce::File());

    // Two seconds of a counting signal, far more than fits.
    juce::AudioBuffer<float> block (2, 480);
    // 200 blocks of 480 stereo frames is 96000 frames. At 6 bytes each that is 576000 bytes, about
    // 2.8 times the room. Pushing stops as soon as the failure is visible.
    for (int b = 0; b < 200 && ! recorder.hasWriteFailed(); ++b)
    {
        fillCountingBlock (block, b);
        recorder.pushBlock (block);
        if (b % 20 == 19)
            std::this_thread::sleep_for (std::chrono::milliseconds (5)); // let the writer thread drain
    }

    // The writer thread meets the full disk: the take must be stopped.
    for (int i = 0; i < 500 && ! recorder.hasWriteFailed(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    // Polls for up to 500 × 10 ms, because the failure is found on the writer thread, not in
    // pushBlock.
    ASSERT_TRUE (recorder.hasWriteFailed());

    EXPECT_EQ (recorder.stopTake(), file.getFullPathName());
    const auto& stopped = recorder.getLastStop();
    EXPECT_TRUE (stopped.writeFailed);
    EXPECT_EQ (stopped.failure, "No space left on device");

    // Whole frames only, and the header says exactly that many: a reader gets every one.
    const auto size = file.getSize();
    EXPECT_LE (size, (juce::int64) diskRoom);
    const auto take = readTake (file);
    // More than 30000 frames is more than 180000 bytes, so most of the room holds audio rather
    // than being cut short early.
    const int frames = take.audio.getNumSamples();
    EXPECT_GT (frames, 30000);
    EXPECT_NEAR (stopped.seconds, frames / 48000.0, 1e-9);
    // Each frame is 2 channels × 3 bytes. For example, 34000 frames take 204000 bytes, and any
    // extra bytes must be fewer than 256, enough only for the header.
    EXPECT_LT (size - (juce::int64) frames * 6, 256) << "nothing after the frames the header claims but the header";
    // Sampling every 997th frame checks that the count equals the frame index. Any block lost or
    // reordered before the failure would break this.
    for (int i = 0; i < frames; i += 997)
        EXPECT_EQ (countOf (take.audio.getSample (1, i)), i) << "sample " << i;
    EXPECT_EQ (countOf (take.audio.getSample (1, frames - 1)), frames - 1) << "the last frame claimed is there";

    // The next take starts afresh.
    EXPECT_FALSE (recorder.hasWriteFailed());
}

TEST (TakeRecorder, TakesStartedInTheSameSecondGetDistinctNames)
{
    TakesFolder takes;
    TakeRecorder recorder (takes.folder);
    takes.folder.createDirectory();

    // Whichever second the take starts in, its plain name is taken already.
    const auto now = juce::Time::getCurrentTime();
    // Both the current second and the next are taken, so a clock tick before startTake reads the
    // time still meets a used plain name. The recorder then appends " (2)".
    for (const auto& time : { now, now + juce::RelativeTime::seconds (1.0) })
        takes.folder.getChildFile ("Take " + time.formatted ("%Y-%m-%d %H-%M-%S") + ".wav").create();

    const auto file = recorder.startTake (48000.0, 1);
    recorder.stopTake();
    EXPECT_TRUE (file.getFileName().endsWith (" (2).wav")) << file.getFileName();

    // A second take in the same second must get its own name and its own file, not reuse the
    // first.
    const auto second = recorder.startTake (48000.0, 1);
    recorder.stopTake();
    EXPECT_NE (second, file);
    EXPECT_TRUE (second.existsAsFile());
}

TEST (TakeRecorder, EveryAcceptedSampleIsInTheTakeInOrderWhileTakesStartAndStop)
{
    TakesFolder takes;
    TakeRecorder recorder (takes.folder);
    constexpr int blockSize = 96;

    // The main thread measures time in pushed blocks rather than wall time, so each take's length
    // holds under any scheduling.
    std::atomic<bool> running { true };
    std::atomic<int> blocksPushed { 0 };

    // The audio thread: counting blocks, one after the other, never waiting.
    std::thread audio ([&] {
        juce::AudioBuffer<float> block (2, blockSize);
        // index never resets, so counts run on across takes and across the idle gaps between them.
        for (int index = 0; running; ++index)
        {
            fillCountingBlock (block, index);
            recorder.pushBlock (block);
            ++blocksPushed;
            if (index % 64 == 0)
                std::this_thread::yield();
        }
    });

    // Waits for count more pushes than were done at the call. Takes grow from 400 blocks in round
    // 0 to 1600 in round 4.
    const auto waitForBlocks = [&] (int count) {
        const int target = blocksPushed + count;
        while (blocksPushed < target)
            std::this_thread::yield();
    };

    std::vector<std::pair<juce::File, juce::int64>> recorded;
    for (int round = 0; round < 5; ++round)
    {
        const auto file = recorder.startTake (48000.0, 2);
        ASSERT_NE (file, juce::File());
        waitForBlocks (400 + 300 * round);
        const auto path = recorder.stopTake();
        // The count read after stopTake is the number of samples that take accepted. It must equal
        // the file's length exactly.
        recorded.emplace_back (juce::File (path), recorder.getSamplesWritten());
        // Fifty blocks pass with no take open, and none of them may reach any file.
        waitForBlocks (50);
    }

    running = false;
    audio.join();

    for (const auto& [file, accepted] : recorded)
    {
        const auto take = readTake (file);
        ASSERT_EQ (take.channels, 2);
        ASSERT_EQ ((juce::int64) take.audio.getNumSamples(), accepted) << file.getFileName();
        ASSERT_GT (accepted, 0);
        ASSERT_EQ (accepted % blockSize, 0) << "whole blocks only";

        // Whole counting blocks, in order; a dropped block may leave a gap, nothing else.
        int previousBlockStart = -1;
        for (int i = 0; i < take.audio.getNumSamples(); i += blockSize)
        {
            const int start = countOf (take.audio.getSample (0, i));
            ASSERT_EQ (start % blockSize, 0) << file.getFileName() << " @" << i;
            if (previousBlockStart >= 0)
            {
                // Modular advance handles the wrap. A start of 3839904 followed by 0 gives (0 −
                // 3839904 + 3840000) % 3840000 = 96. A forward step under half a period allows
                // gaps but no reordering.
                const int advance = (start - previousBlockStart + countPeriod) % countPeriod;
                ASSERT_TRUE (advance > 0 && advance < countPeriod / 2) << file.getFileName() << " @" << i;
            }
            previousBlockStart = start;

            for (int j = 0; j < blockSize; ++j)
            {
                ASSERT_EQ (countOf (take.audio.getSample (0, i + j)), start + j) << file.getFileName() << " @" << i + j;
                // Both channels were filled with the same values, so they must match exactly.
                ASSERT_EQ (take.audio.getSample (1, i + j), take.audio.getSample (0, i + j));
            }
        }
    }
}

TEST (TakeRecorder, ElapsedTimeCountsWholeSecondsOfAcceptedSamples)
{
    TakesFolder takes;
    TakeRecorder recorder (takes.folder);
    EXPECT_EQ (recorder.getElapsedSeconds(), 0);

    recorder.startTake (48000.0, 1);
    juce::AudioBuffer<float> block (1, 4000);
    block.clear();
    for (int i = 0; i < 11; ++i)
        recorder.pushBlock (block);
    // 11 × 4000 = 44000 samples, short of 48000, so the elapsed time still truncates to 0 seconds.
    EXPECT_EQ (recorder.getSamplesWritten(), 44000);
    EXPECT_EQ (recorder.getElapsedSeconds(), 0);

    recorder.pushBlock (block);
    EXPECT_EQ (recorder.getElapsedSeconds(), 1) << "48000 samples at 48 kHz";
    recorder.stopTake();
}

TEST (TakeRecorder, BlocksKeepBeingRecordedWhenTheOutputsChangeMidTake)
{
    // JACK makes the device's channels follow the connected ports, so a stereo take may
    // be handed mono blocks (and back): the missing channels repeat the last one.
    TakesFolder takes;
    TakeRecorder recorder (takes.folder);
    const auto file = recorder.startTake (48000.0, 2);

    juce::AudioBuffer<float> stereo (2, 100), mono (1, 100);
    fillCountingBlock (stereo, 0);
    // Block index 1 of 100 samples holds counts 100–199. After the missing channel is filled,
    // every channel reads 0–299 across the three blocks.
    fillCountingBlock (mono, 1);
    recorder.pushBlock (stereo);
    recorder.pushBlock (mono);
    fillCountingBlock (stereo, 2);
    recorder.pushBlock (stereo);
    // The mono block counts 100 frames, as a stereo one would.
    EXPECT_EQ (recorder.getSamplesWritten(), 300);
    recorder.stopTake();

    const auto take = readTake (file);
    ASSERT_EQ (take.channels, 2);
    ASSERT_EQ (take.audio.getNumSamples(), 300);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ (countOf (take.audio.getSample (c, i)), i) << "channel " << c << ", sample " << i;
}

TEST (TakeRecorder, AFullBufferDropsBlocksWithoutBlocking)
{
    TakesFolder takes;
    // With 1024 as the second argument, a 4096-sample block is refused whole while a 512-sample
    // block is accepted.
    TakeRecorder recorder (takes.folder, 1024);
    recorder.startTake (48000.0, 1);

    juce::AudioBuffer<float> tooBig (1, 4096), fits (1, 512);
    tooBig.clear();
    fits.clear();

    recorder.pushBlock (tooBig);
    EXPECT_EQ (recorder.getSamplesWritten(), 0) << "a refused block is lost and not counted";
    recorder.pushBlock (fits);
    EXPECT_EQ (recorder.getSamplesWritten(), 512);

    const auto file = juce::File (recorder.stopTake());
    EXPECT_EQ (readTake (file).audio.getNumSamples(), 512);

    // With no take open, blocks go nowhere.
    recorder.pushBlock (fits);
    // The count stays at 512 after the stop, and a push with no take adds nothing to it.
    EXPECT_EQ (recorder.getSamplesWritten(), 512);
}

TEST (TakeRecorder, DestroyingTheRecorderMidTakeKeepsEveryBufferedSample)
{
    TakesFolder takes;
    juce::File file;
    {
        TakeRecorder recorder (takes.folder);
        file = recorder.startTake (44100.0, 1);
        juce::AudioBuffer<float> block (1, 1000);
        for (int i = 0; i < 50; ++i)
        {
            fillCountingBlock (block, i);
            recorder.pushBlock (block);
        }
        // 50 blocks × 1000 samples, all still possibly buffered when the recorder goes out of
        // scope. Its destruction must finish writing them to the file.
        ASSERT_EQ (recorder.getSamplesWritten(), 50000);
    }

    const auto take = readTake (file);
    ASSERT_EQ (take.audio.getNumSamples(), 50000);
    // The last count being 49999 shows that the final block reached the file, and in order.
    EXPECT_EQ (countOf (take.audio.getSample (0, 49999)), 49999);
}

TEST (TakeRecorder, TheProcessorRecordsExactlyWhatLeavesIt)
{
    TakesFolder takes;
    test::ScopedWrapperType standalone (juce::AudioProcessor::wrapperType_Standalone);
    ChordwellPluginAudioProcessor processor (juce::File {}, takes.folder);
    processor.apvts.getParameter ("MUTE_A")->setValueNotifyingHost (0.0f);
    // convertTo0to1 maps the plain value 7 into the parameter's normalised range before it is set.
    processor.apvts.getParameter ("INTERVAL_A")->setValueNotifyingHost (processor.apvts.getParameter ("INTERVAL_A")->convertTo0to1 (7.0f));
    processor.setRateAndBufferSizeDetails (48000.0, 256);
    processor.prepareToPlay (48000.0, 256);

    auto& recorder = processor.getTakeRecorder();
    // At least one channel is passed, so a processor reporting no outputs still makes a valid
    // start request.
    const auto file = recorder.startTake (processor.getSampleRate(), std::max (1, processor.getTotalNumOutputChannels()));
    ASSERT_NE (file, juce::File());

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    std::vector<float> heard;
    const auto input = test::sine (330.0, 48000.0, 256 * 40, 0.3f);
    for (int b = 0; b < 40; ++b)
    {
        buffer.clear();
        // Only channel 0 gets the sine, and channel 1 is cleared for each block.
        buffer.copyFrom (0, 0, input.data() + b * 256, 256);
        processor.processBlock (buffer, midi);
        // heard keeps channel 0 as it left processBlock. It is the reference the file must match.
        heard.insert (heard.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 256);
    }
    recorder.stopTake();

    const auto take = readTake (file);
    ASSERT_EQ (take.channels, 2);
    ASSERT_EQ (take.audio.getNumSamples(), (int) heard.size());
    for (int i = 0; i < take.audio.getNumSamples(); ++i)
    {
        // A 24-bit step is 1/2^23, about 1.19e-7, so the tolerance of 2.5e-7 allows about two
        // steps of rounding on write.
        ASSERT_NEAR (take.audio.getSample (0, i), heard[(size_t) i], 1.0f / 4000000.0f) << i;
        // The take's second channel must equal its first, sample for sample.
        ASSERT_EQ (take.audio.getSample (1, i), take.audio.getSample (0, i)) << i;
    }
}
} // namespace tuvo
