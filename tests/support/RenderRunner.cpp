/*
 * Runs the built render tool and makes and reads audio fixtures for its tests. runRender spawns
 * the tool with standard output and standard error on pipes and drains both with poll until each
 * closes. It then reaps the child with wait4 to get its exit status and peak memory. WavBytes
 * builds little-endian RIFF chunks by hand, while Workspace writes WAV and MIDI fixtures into its
 * temporary folder through JUCE and readWav reads a WAV back.
 */
#include "RenderRunner.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tuvo::test
{
namespace
{
// Low byte first: 0x12345678 becomes the bytes 78 56 34 12.
void put32 (std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back ((char) (v >> (8 * i)));
}

// Only the low 16 bits, low byte first: 0x0102 becomes 02 01.
void put16 (std::string& out, std::uint32_t v)
{
    out.push_back ((char) v);
    out.push_back ((char) (v >> 8));
}
} // namespace

RenderRun runRender (const juce::StringArray& arguments)
{
    // argv points into these strings' buffers, so words must stay alive and unchanged until the
    // spawn; posix_spawn does not search PATH, so argv[0] is a full path.
    std::vector<std::string> words { CHORDWELL_RENDER_PATH };
    for (const auto& a : arguments)
        words.push_back (a.toStdString());
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back (w.data());
    argv.push_back (nullptr);

    int out[2], err[2];
    // O_CLOEXEC keeps the parent's pipe ends out of the child, while dup2 gives the child stdout
    // and stderr copies without that flag; if a pipe cannot be made, a default RenderRun with exit
    // code -1 is returned.
    if (::pipe2 (out, O_CLOEXEC) != 0 || ::pipe2 (err, O_CLOEXEC) != 0)
        return {};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2 (&actions, err[1], STDERR_FILENO);

    pid_t pid = 0;
    const int spawned = ::posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    ::close (out[1]);
    ::close (err[1]);

    RenderRun run;
    if (spawned != 0)
    {
        ::close (out[0]);
        ::close (err[0]);
        return run;
    }

    pollfd streams[2] = { { out[0], POLLIN, 0 }, { err[0], POLLIN, 0 } };
    std::string* texts[2] = { &run.out, &run.err };
    // Both pipes are drained together so that the child never blocks on one full pipe while the
    // other is being read to its end.
    for (int open = 2; open > 0;)
    {
        // An interrupted poll is simply retried; any other poll error stops reading.
        if (::poll (streams, 2, -1) < 0 && errno != EINTR)
            break;

        for (int i = 0; i < 2; ++i)
        {
            if (streams[i].fd < 0 || streams[i].revents == 0)
                continue;

            char buffer[65536];
            const auto n = ::read (streams[i].fd, buffer, sizeof (buffer));
            // A read of zero is end of file, and a negative one other than EINTR is an error;
            // either closes that stream and sets its fd to -1, which poll ignores.
            if (n > 0)
            {
                texts[i]->append (buffer, (size_t) n);
            }
            else if (n == 0 || errno != EINTR)
            {
                ::close (streams[i].fd);
                streams[i].fd = -1;
                --open;
            }
        }
    }

    int status = 0;
    rusage usage {};
    ::wait4 (pid, &status, 0, &usage);
    // A child ended by a signal reports 128 plus the signal number, as a shell would: SIGKILL (9)
    // gives 137.
    run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    // Linux reports ru_maxrss in kilobytes.
    run.peakMemoryKiB = usage.ru_maxrss;
    return run;
}

std::string WavBytes::formatChunk (int tag, int channels, std::uint32_t rate, int blockAlign, int bits)
{
    std::string body;
    put16 (body, (std::uint32_t) tag);
    put16 (body, (std::uint32_t) channels);
    put32 (body, rate);
    // Byte rate is rate times bytes per frame: 48000 Hz stereo 16-bit, blockAlign 4, gives 192000.
    put32 (body, rate * (std::uint32_t) blockAlign);
    put16 (body, (std::uint32_t) blockAlign);
    put16 (body, (std::uint32_t) bits);
    return body;
}

std::string WavBytes::chunk (const char* id, const std::string& body, std::int64_t claimedSize)
{
    std::string out (id, 4);
    // A negative claimedSize writes the body's true size; any other value is written as given, so
    // a test can declare a size that disagrees with the body.
    put32 (out, (std::uint32_t) (claimedSize >= 0 ? claimedSize : (std::int64_t) body.size()));
    out += body;
    // RIFF chunks are word-aligned: an odd-sized body gets one pad byte that its size field does
    // not count.
    if (body.size() % 2 != 0)
        out.push_back (0);
    return out;
}

std::string WavBytes::riff (const std::string& chunks)
{
    std::string out ("RIFF");
    // The RIFF size counts "WAVE" and the chunks, the file length less 8 bytes.
    put32 (out, (std::uint32_t) (4 + chunks.size()));
    return out + "WAVE" + chunks;
}

juce::File Workspace::writeWav (const juce::String& name, const std::vector<std::vector<float>>& channels, int bits,
                                double sampleRate) const
{
    const auto f = file (name);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (f), sampleRate, (unsigned) channels.size(), bits, {}, 0));
    std::vector<const float*> pointers;
    for (const auto& c : channels)
        pointers.push_back (c.data());
    // The frame count comes from the first channel, so every channel is expected to hold at least
    // that many samples.
    writer->writeFromFloatArrays (pointers.data(), (int) pointers.size(), (int) channels[0].size());
    return f;
}

juce::File Workspace::writeBytes (const juce::String& name, const std::string& bytes) const
{
    const auto f = file (name);
    f.replaceWithData (bytes.data(), bytes.size());
    return f;
}

juce::File Workspace::writeMidi (const juce::String& name, const std::vector<std::pair<double, juce::MidiMessage>>& events) const
{
    juce::MidiMessageSequence track;
    for (const auto& [seconds, message] : events)
    {
        auto m = message;
        // At 120 bpm a quarter lasts 0.5 s, so 1 s becomes 1920 ticks.
        m.setTimeStamp (seconds * 960.0 * 2.0); // 960 ticks per quarter at 120 bpm
        track.addEvent (m);
    }
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (960);
    midi.addTrack (track);
    const auto f = file (name);
    juce::FileOutputStream out (f);
    midi.writeTo (out);
    return f;
}

Wav readWav (const juce::File& f)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (f), true));
    if (reader == nullptr)
        return {};

    // Every channel is read into memory, but only channel 0 is kept in the samples.
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    Wav result { reader->sampleRate, (int) reader->numChannels, (int) reader->bitsPerSample, {} };
    result.samples.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
    return result;
}
} // namespace tuvo::test
