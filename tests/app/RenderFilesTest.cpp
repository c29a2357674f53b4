/*
 * Drives the render command-line tool as a child process on files built byte by byte in a
 * workspace. WAV inputs of many encodings and chunk layouts must come through unchanged, while
 * broken or unsupported WAV, MIDI and mapping files and inputs that are not regular files must be
 * refused with exit code 2 and a message naming the problem. Outputs must be written the way Unix
 * tools write them for symbolic links, read-only files, FIFOs, standard output and character
 * devices. Local helpers build little-endian samples, MIDI files and sparse silent WAVs, and
 * runRender, readWav, WavBytes and Workspace come from the test support code. Other tests signal
 * the tool mid-write to check for leftover temporary files, and compare peak memory across input
 * lengths.
 */
#include "tests/support/RenderRunner.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Declared for posix_spawn, which passes it so the child inherits this process's environment.
extern char** environ;

namespace tuvo
{
namespace
{
using test::readWav;
using test::runRender;
using test::WavBytes;
using test::Workspace;

constexpr double rate = 48000.0;

juce::String path (const juce::File& f) { return f.getFullPathName(); }

bool contains (const std::string& text, const std::string& part) { return text.find (part) != std::string::npos; }

/** Little-endian bytes of a value. */
std::string littleEndian (std::int64_t value, int numBytes)
{
    std::string out;
    for (int i = 0; i < numBytes; ++i)
        out.push_back ((char) (value >> (8 * i)));
    return out;
}

/** `count` samples of a sine at full scale `full` as integers, written in containers of
    `bytes` bytes, left-justified by `shift` bits. */
std::string integerSamples (int count, int bytes, int shift, double full, std::vector<float>& expected)
{
    std::string data;
    const double scale = full / (double) (1 << shift);
    for (int i = 0; i < count; ++i)
    {
        const auto v = (std::int64_t) std::lround (std::sin (i * 0.05) * 0.5 * scale) * (1 << shift);
        expected.push_back (bytes == 1 ? (float) v / 128.0f : (float) ((double) v / full));
        data += littleEndian (bytes == 1 ? v + 128 : v, bytes);
    }
    return data;
}

/** Bytes of a MIDI file: the header (format 1) and one "MTrk" chunk per track body. */
std::string midiFile (const std::vector<std::string>& tracks, int division = 960)
{
    const auto bigEndian = [] (std::uint32_t v, int n) {
        std::string out;
        for (int i = n - 1; i >= 0; --i)
            out.push_back ((char) (v >> (8 * i)));
        return out;
    };
    std::string file = "MThd" + bigEndian (6, 4) + bigEndian (1, 2) + bigEndian ((std::uint32_t) tracks.size(), 2)
        + bigEndian ((std::uint32_t) division, 2);
    for (const auto& t : tracks)
        file += "MTrk" + bigEndian ((std::uint32_t) t.size(), 4) + t;
    return file;
}

// Each value from 0 to 255 becomes one byte.
std::string bytes (std::initializer_list<int> values)
{
    std::string out;
    for (const int v : values)
        out.push_back ((char) v);
    return out;
}

/** A mono 16-bit WAV of silence `seconds` long without writing its data: the file is
    extended with a hole, which reads as zeros. */
juce::File sparseSilence (const Workspace& ws, const juce::String& name, double seconds, int channels = 1)
{
    const auto frames = (std::uint64_t) (seconds * rate);
    const auto dataBytes = frames * 2u * (std::uint64_t) channels;
    const auto header = WavBytes::riff (WavBytes::chunk ("fmt ", WavBytes::formatChunk (1, channels, (std::uint32_t) rate, 2 * channels, 16))
                                        + WavBytes::chunk ("data", {}, (std::int64_t) dataBytes));
    const auto f = ws.writeBytes (name, header);
    const int fd = ::open (path (f).toRawUTF8(), O_WRONLY);
    [[maybe_unused]] const int resized = ::ftruncate (fd, (off_t) (header.size() + dataBytes));
    ::close (fd);
    return f;
}
} // namespace

TEST (RenderFiles, WavFormatsAreReadAsTheyAreWhereverTheirChunksAre)
{
    struct Case
    {
        const char* label;
        std::string file;
        std::vector<float> expected;
    };
    std::vector<Case> cases;
    // Builds one case of 4800 integer samples (0.1 s at 48 kHz) and a format chunk; the layout
    // callback decides the chunk order and stated sizes around them.
    const auto add = [&cases] (const char* label, int tag, int bytesPerSample, int bits, int shift, double full,
                               const std::function<std::string (const std::string& fmt, const std::string& data)>& layout) {
        Case c { label, {}, {} };
        const auto data = integerSamples (4800, bytesPerSample, shift, full, c.expected);
        c.file = layout (WavBytes::formatChunk (tag, 1, (std::uint32_t) rate, bytesPerSample, bits), data);
        cases.push_back (std::move (c));
    };
    const auto plain = [] (const std::string& fmt, const std::string& data) {
        return WavBytes::riff (WavBytes::chunk ("fmt ", fmt) + WavBytes::chunk ("data", data));
    };

    // Each row gives the format tag, bytes per sample, valid bits, shift and full scale; 20 bits
    // in three bytes is shifted by 4 and measured against 2^23.
    add ("8-bit unsigned", 1, 1, 8, 0, 128.0, plain);
    add ("16-bit", 1, 2, 16, 0, 32768.0, plain);
    add ("12-bit in two bytes", 1, 2, 12, 4, 32768.0, plain);
    add ("20-bit in three bytes", 1, 3, 20, 4, 8388608.0, plain);
    add ("32-bit", 1, 4, 32, 0, 2147483648.0, plain);
    add ("the fmt chunk after the data", 1, 2, 16, 0, 32768.0, [] (const std::string& fmt, const std::string& data) {
        return WavBytes::riff (WavBytes::chunk ("data", data) + WavBytes::chunk ("fmt ", fmt));
    });
    add ("an odd-sized chunk before the fmt", 1, 2, 16, 0, 32768.0, [] (const std::string& fmt, const std::string& data) {
        return WavBytes::riff (WavBytes::chunk ("LIST", "abc") + WavBytes::chunk ("fmt ", fmt) + WavBytes::chunk ("data", data));
    });
    // The stated size far exceeds the 9600 bytes present, so the output must still hold only the
    // 4800 real samples.
    add ("a header claiming 2 GB", 1, 2, 16, 0, 32768.0, [] (const std::string& fmt, const std::string& data) {
        return WavBytes::riff (WavBytes::chunk ("fmt ", fmt) + WavBytes::chunk ("data", data, 2000000000));
    });
    add ("a streaming writer's unknown size", 1, 2, 16, 0, 32768.0, [] (const std::string& fmt, const std::string& data) {
        return WavBytes::riff (WavBytes::chunk ("fmt ", fmt) + WavBytes::chunk ("data", data, 0xffffffffLL));
    });
    // The extended fmt adds an extension of 22 bytes: 24 valid bits, a channel mask of 4, then a
    // subformat whose first two bytes are tag 1, followed by the tail as given.
    add ("24-bit WAVE_FORMAT_EXTENSIBLE", 0xfffe, 3, 24, 0, 8388608.0, [] (const std::string& fmt, const std::string& data) {
        const std::string guidTail = bytes ({ 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 });
        const auto extended = fmt + littleEndian (22, 2) + littleEndian (24, 2) + littleEndian (4, 4) + littleEndian (1, 2) + guidTail;
        return WavBytes::riff (WavBytes::chunk ("fmt ", extended) + WavBytes::chunk ("data", data));
    });

    // Float cases use tag 3 with 4 or 8 bytes, appended in the host's byte order, which matches
    // the file's little-endian order on little-endian hosts.
    for (const int width : { 4, 8 })
    {
        Case c { width == 4 ? "32-bit float" : "64-bit float", {}, {} };
        std::string data;
        for (int i = 0; i < 4800; ++i)
        {
            const double v = std::sin (i * 0.05) * 0.5;
            c.expected.push_back ((float) v);
            if (width == 4)
            {
                const float f = (float) v;
                data.append (reinterpret_cast<const char*> (&f), 4);
            }
            else
            {
                data.append (reinterpret_cast<const char*> (&v), 8);
            }
        }
        c.file = WavBytes::riff (WavBytes::chunk ("fmt ", WavBytes::formatChunk (3, 1, (std::uint32_t) rate, width, width * 8))
                                 + WavBytes::chunk ("data", data));
        cases.push_back (std::move (c));
    }

    Workspace ws;
    for (const auto& c : cases)
    {
        const auto input = ws.writeBytes ("in.wav", c.file);
        const auto output = ws.file ("out.wav");
        // 32-bit float output lets the 1e-6 tolerance compare against the expected values without
        // another rounding to integers.
        const auto result = runRender ({ path (input), path (output), "--bits", "32f" });
        ASSERT_EQ (result.exitCode, 0) << c.label << ": " << result.err;

        // Every voice muted: the output is the input as read.
        const auto out = readWav (output).samples;
        ASSERT_EQ (out.size(), c.expected.size()) << c.label;
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR (out[i], c.expected[i], 1.0e-6f) << c.label << ", sample " << i;
    }
}

TEST (RenderFiles, BrokenOrUnsupportedWavsAreRefusedByName)
{
    // 9600 zero bytes, 4800 16-bit mono samples, shared by every case below.
    const auto data = std::string (9600, '\0');
    const auto withFormat = [&] (int tag, int channels, std::uint32_t sampleRate, int blockAlign, int bits) {
        return WavBytes::riff (WavBytes::chunk ("fmt ", WavBytes::formatChunk (tag, channels, sampleRate, blockAlign, bits))
                               + WavBytes::chunk ("data", data));
    };

    struct Case
    {
        const char* label;
        std::string file;
        const char* message;
    };
    // The big-endian case swaps the RIFF tag for RIFX and keeps the rest of a valid file.
    const Case cases[] = {
        { "text", "RIFF? no, just text", "is not a WAV file" },
        { "no data chunk", WavBytes::riff (WavBytes::chunk ("fmt ", WavBytes::formatChunk (1, 1, 48000, 2, 16))), "has no \"data\" chunk" },
        { "no fmt chunk", WavBytes::riff (WavBytes::chunk ("data", data)), "has no \"fmt \" chunk" },
        { "a cut fmt chunk", WavBytes::riff ("fmt " + littleEndian (16, 4) + "12345678"), "has a broken \"fmt \" chunk" },
        { "A-law", withFormat (6, 1, 48000, 1, 8), "uses A-law encoding" },
        { "16-bit float", withFormat (3, 1, 48000, 2, 16), "floating-point samples of 16 bits" },
        { "5-byte PCM", withFormat (1, 1, 48000, 5, 40), "PCM samples of 40 bits" },
        { "no channels", withFormat (1, 0, 48000, 2, 16), "has no audio channels" },
        { "a 2 GHz rate", withFormat (1, 1, 2000000000, 2, 16), "sample rate of 2000000000 Hz" },
        { "a 4 kHz rate", withFormat (1, 1, 4000, 2, 16), "sample rate of 4000 Hz" },
        { "big-endian", "RIFX" + withFormat (1, 1, 48000, 2, 16).substr (4), "big-endian" },
    };

    Workspace ws;
    for (const auto& c : cases)
    {
        const auto result = runRender ({ path (ws.writeBytes ("in.wav", c.file)), path (ws.file ("out.wav")) });
        EXPECT_EQ (result.exitCode, 2) << c.label;
        EXPECT_TRUE (contains (result.err, c.message)) << c.label << ": " << result.err;
        // The test requires that no out.wav exists after any refusal.
        EXPECT_FALSE (ws.file ("out.wav").exists()) << c.label;
    }
}

TEST (RenderFiles, BrokenMidiFilesAreRefusedAndUnusualOnesReadCorrectly)
{
    Workspace ws;
    const auto input = ws.writeWav ("in.wav", { test::sine (150.0, rate, 48000, 0.3f) });
    const auto endOfTrack = bytes ({ 0x00, 0xff, 0x2f, 0x00 });

    struct Refused
    {
        const char* label;
        std::string file;
        const char* message;
    };
    // Offset 18 is the track's length field (14 header bytes plus 4 for "MTrk"), overwritten to
    // claim 1000 bytes while the body holds 4.
    const Refused refused[] = {
        { "not MIDI", "MThd garbage", "not a standard MIDI file" },
        { "a tempo event of one byte", midiFile ({ bytes ({ 0x00, 0xff, 0x51, 0x01, 0x07 }) + endOfTrack }), "tempo event of 1 bytes" },
        { "a meta event past its track", midiFile ({ bytes ({ 0x00, 0xff, 0x01, 0x7f, 'a', 'b' }) }), "meta event that runs past the end" },
        { "a SysEx past its track", midiFile ({ bytes ({ 0x00, 0xf0, 0x7f, 0x01 }) }), "SysEx event that runs past the end" },
        { "a five-byte delta time", midiFile ({ bytes ({ 0xff, 0xff, 0xff, 0xff, 0x7f, 0x90, 60, 100 }) }), "broken delta time" },
        { "a track longer than the file", midiFile ({ endOfTrack }).replace (18, 4, bytes ({ 0x00, 0x00, 0x03, 0xe8 })), "runs past the end of the file" },
        { "data without a status", midiFile ({ bytes ({ 0x00, 0x40, 0x40 }) }), "without a status byte" },
        { "a division of 0", midiFile ({ endOfTrack }, 0), "time division of 0" },
    };

    for (const auto& c : refused)
    {
        const auto result = runRender ({ path (input), path (ws.file ("out.wav")), "--midi", path (ws.writeBytes ("in.mid", c.file)) });
        EXPECT_EQ (result.exitCode, 2) << c.label;
        EXPECT_TRUE (contains (result.err, "cannot read MIDI file")) << c.label << ": " << result.err;
        EXPECT_TRUE (contains (result.err, c.message)) << c.label << ": " << result.err;
    }

    // An F7 escape before a CC, running status, and a tempo of 240 bpm: CC 11 = 88 at
    // tick 960 is at 0.25 s and moves voice A from an octave to two octaves up.
    const auto track = bytes ({ 0x00, 0xff, 0x51, 0x03, 0x03, 0xd0, 0x90, // tempo 250000 us per quarter
                                0x00, 0xf7, 0x02, 0xf0, 0x7e,             // SysEx escape
                                0x00, 0xb0, 0x07, 0x64,                   // CC 7 (steers nothing)
                                0x87, 0x40, 0x0b, 0x58 })                 // 960 ticks later, running status: CC 11 = 88
        + endOfTrack;
    const auto output = ws.file ("out.wav");
    const auto result = runRender ({ path (input), path (output), "--midi", path (ws.writeBytes ("escape.mid", midiFile ({ track }))),
                                     "--voices", "12", "--hear-me", "off", "--mix", "100", "--bits", "32f" });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    const auto out = readWav (output).samples;
    // Samples 2400 to 11600 lie before the CC at 0.25 s (sample 12000) and 14400 onward after it,
    // leaving a margin each side; 150 Hz an octave up is 300 Hz, and two octaves up is 600 Hz.
    EXPECT_NEAR (test::toneAmplitude (out, 2400, 11600, 300.0, rate), 0.3, 0.03);
    EXPECT_LT (test::toneAmplitude (out, 2400, 11600, 600.0, rate), 0.01);
    EXPECT_NEAR (test::toneAmplitude (out, 14400, 48000, 600.0, rate), 0.3, 0.03);
}

TEST (RenderFiles, OutputsAreWrittenAsUnixToolsWriteThem)
{
    Workspace ws;
    const auto input = ws.writeWav ("in.wav", { test::sine (440.0, rate, 4800, 0.3f) });
    const auto isWavOf4800 = [] (const juce::File& f) { return readWav (f).samples.size() == 4800; };

    // A symbolic link is followed: the file it leads to is replaced and keeps its mode.
    const auto real = ws.writeBytes ("real.wav", "old");
    ::chmod (path (real).toRawUTF8(), 0640);
    const auto link = ws.file ("link.wav");
    ASSERT_TRUE (real.createSymbolicLink (link, true));
    ASSERT_EQ (runRender ({ path (input), path (link) }).exitCode, 0);
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_TRUE (isWavOf4800 (real));
    struct stat info = {};
    ::stat (path (real).toRawUTF8(), &info);
    EXPECT_EQ (info.st_mode & 07777, 0640u);

    // A read-only file is refused and left alone.
    const auto locked = ws.writeBytes ("locked.wav", "keep me");
    ::chmod (path (locked).toRawUTF8(), 0444);
    const auto refused = runRender ({ path (input), path (locked) });
    EXPECT_EQ (refused.exitCode, 2);
    EXPECT_TRUE (contains (refused.err, "is read-only")) << refused.err;
    EXPECT_EQ (locked.loadFileAsString(), "keep me");

    // A FIFO is written in place, for whoever reads it.
    const auto fifo = ws.file ("out.fifo");
    ASSERT_EQ (::mkfifo (path (fifo).toRawUTF8(), 0600), 0);
    std::string piped;
    // The FIFO is opened on a separate thread because opening either end blocks until the other
    // end opens. The thread reads until end of file, which comes when the tool closes its end.
    std::thread reader ([&] {
        const int fd = ::open (path (fifo).toRawUTF8(), O_RDONLY);
        char buffer[4096];
        for (ssize_t n; (n = ::read (fd, buffer, sizeof (buffer))) > 0;)
            piped.append (buffer, (size_t) n);
        ::close (fd);
    });
    const auto viaFifo = runRender ({ path (input), path (fifo) });
    reader.join();
    EXPECT_EQ (viaFifo.exitCode, 0) << viaFifo.err;
    ::lstat (path (fifo).toRawUTF8(), &info);
    EXPECT_TRUE (S_ISFIFO (info.st_mode)) << "still a FIFO";
    EXPECT_TRUE (isWavOf4800 (ws.writeBytes ("from-fifo.wav", piped)));

    // "-" and /dev/stdout are standard output, and a pipe is fine (the header is complete
    // from the start).
    for (const char* stdoutName : { "-", "/dev/stdout" })
    {
        juce::ChildProcess shell;
        const auto caught = ws.file ("stdout.wav");
        // Paths are single-quoted for the shell; piping into cat makes the tool's standard output
        // a pipe, which cannot seek.
        const auto command = "'" + juce::String (CHORDWELL_RENDER_PATH) + "' '" + path (input) + "' " + stdoutName + " | cat > '" + path (caught) + "'";
        ASSERT_TRUE (shell.start (juce::StringArray { "/bin/sh", "-c", command }));
        shell.waitForProcessToFinish (60000);
        EXPECT_EQ (shell.getExitCode(), 0u) << stdoutName;
        EXPECT_TRUE (isWavOf4800 (caught)) << stdoutName;
        caught.deleteFile();
    }

    // A character device is written in place, not replaced (a private /dev/null).
    if (::geteuid() == 0)
    {
        const auto device = ws.file ("null");
        ASSERT_EQ (::mknod (path (device).toRawUTF8(), S_IFCHR | 0666, ::makedev (1, 3)), 0);
        EXPECT_EQ (runRender ({ path (input), path (device) }).exitCode, 0);
        ::lstat (path (device).toRawUTF8(), &info);
        EXPECT_TRUE (S_ISCHR (info.st_mode)) << "still a device";
    }

    // The wildcard ".*" matches names that start with a dot, the form the temporary files take.
    EXPECT_EQ (ws.folder.findChildFiles (juce::File::findFiles, false, ".*").size(), 0) << "no temporary file left";
}

TEST (RenderFiles, AnInterruptedWriteLeavesNoTemporaryFile)
{
    Workspace ws;
    // 600 s of silence keeps the write going long enough for the signal to land during it.
    const auto input = sparseSilence (ws, "long.wav", 600.0);
    const auto output = ws.file ("out.wav");

    for (const int signalNumber : { SIGTERM, SIGINT })
    {
        std::string render = CHORDWELL_RENDER_PATH, in = path (input).toStdString(), out = path (output).toStdString();
        char* argv[] = { render.data(), in.data(), out.data(), nullptr };
        pid_t pid = 0;
        ASSERT_EQ (::posix_spawn (&pid, argv[0], nullptr, nullptr, argv, environ), 0);

        // Once the temporary file is there, the write is under way.
        const auto started = juce::Time::getMillisecondCounter();
        // Polls for up to 20 s for a temporary file named after the output with a dot in front.
        while (ws.folder.findChildFiles (juce::File::findFiles, false, ".out.wav.*").isEmpty()
               && juce::Time::getMillisecondCounter() - started < 20000)
            juce::Thread::sleep (5);
        ASSERT_FALSE (ws.folder.findChildFiles (juce::File::findFiles, false, ".out.wav.*").isEmpty());

        ::kill (pid, signalNumber);
        int status = 0;
        ::waitpid (pid, &status, 0);
        EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == signalNumber) << "it ends as the signal asks";
        // After each signal, neither a dot file nor the output may remain.
        EXPECT_EQ (ws.folder.findChildFiles (juce::File::findFiles, false, ".*").size(), 0);
        EXPECT_FALSE (output.exists());
    }
}

TEST (RenderFiles, MemoryStaysFlatWhateverTheLength)
{
    Workspace ws;
    // Writing to /dev/null keeps output out of the workspace; peakMemoryKiB is reported by
    // runRender.
    const auto run = [&] (const juce::File& input) {
        const auto result = runRender ({ path (input), "/dev/null", "--voices", "7" });
        EXPECT_EQ (result.exitCode, 0) << result.err;
        return result.peakMemoryKiB;
    };

    const auto oneSecond = run (sparseSilence (ws, "short.wav", 1.0));
    const auto fiveMinutes = run (sparseSilence (ws, "long.wav", 300.0));
    const auto sixChannels = run (sparseSilence (ws, "six.wav", 300.0, 6));

    // Held whole, five minutes of samples in and out would take over 100 MB.
    EXPECT_LT (fiveMinutes - oneSecond, 16 * 1024) << "KiB: " << oneSecond << " and " << fiveMinutes;
    // Six channels over 300 s hold six times the samples of mono, yet get the same 16 MiB
    // allowance.
    EXPECT_LT (sixChannels - oneSecond, 16 * 1024) << "KiB: " << oneSecond << " and " << sixChannels;
}

TEST (RenderFiles, InputsThatAreNotRegularFilesAreRefusedAtOnce)
{
    Workspace ws;
    const auto input = ws.writeWav ("in.wav", { test::sine (440.0, rate, 4800) });
    const auto fifo = ws.file ("pipe");
    ASSERT_EQ (::mkfifo (path (fifo).toRawUTF8(), 0600), 0);
    const auto out = path (ws.file ("out.wav"));

    struct Case
    {
        juce::StringArray arguments;
        const char* message;
    };
    // Covers a FIFO, missing files, a folder, and a mapping file with the wrong opening line, each
    // refused with exit code 2.
    const Case cases[] = {
        { { path (fifo), out }, "input" },
        { { path (input), out, "--midi", path (fifo) }, "cannot read MIDI file" },
        { { path (input), out, "--mappings", path (fifo) }, "cannot read mapping file" },
        { { path (input), out, "--midi", path (ws.file ("none.mid")) }, "cannot read MIDI file" },
        { { path (input), out, "--mappings", path (ws.file ("none.map")) }, "cannot read mapping file" },
        { { path (input), out, "--mappings", path (ws.folder) }, "cannot read mapping file" },
        { { path (input), out, "--mappings", path (ws.writeBytes ("bad.tuvomap", "cc 1 11 0 0 0 0 0 0 0 0\n")) }, "does not start with" },
    };

    for (const auto& c : cases)
    {
        const auto result = runRender (c.arguments);
        EXPECT_EQ (result.exitCode, 2) << c.arguments.joinIntoString (" ");
        EXPECT_TRUE (contains (result.err, c.message)) << result.err;
    }

    // The FIFO input runs again to check the wording. No writer ever opens this FIFO, so a plain
    // blocking open of it for reading would never return.
    const auto fifoResult = runRender ({ path (fifo), out });
    EXPECT_TRUE (contains (fifoResult.err, "is not a regular file")) << fifoResult.err;
}
} // namespace tuvo
