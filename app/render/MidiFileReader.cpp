/*
 * Parses a Standard MIDI File from its bytes into note and controller events timed in seconds.
 * Cursor bounds every read by the end of its buffer. readMidiFile checks the header and hands each
 * MTrk chunk to readTrack, which collects events and tempo changes at absolute ticks. Both lists
 * are then stable-sorted, and ticks become seconds, either at a fixed SMPTE rate or by walking the
 * tempo changes in step with the events. Any failure clears the events and returns a phrase naming
 * the problem.
 */
#include "MidiFileReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tuvo::render
{
namespace
{
// Reads numBytes bytes, most significant first; e.g. 0x00 0x01 0xE0 with numBytes 3 gives 480.
std::uint32_t bigEndian (const unsigned char* p, int numBytes) noexcept
{
    std::uint32_t value = 0;
    for (int i = 0; i < numBytes; ++i)
        value = (value << 8) | p[i];
    return value;
}

/** Bytes still to be read, never past the end it was given. */
struct Cursor
{
    const unsigned char* p;
    const unsigned char* end;

    // Compared as 64-bit unsigned values, so a length from the file close to 2^32 cannot wrap the
    // check.
    bool has (std::uint64_t numBytes) const noexcept { return (std::uint64_t) (end - p) >= numBytes; }

    /** A variable-length quantity: at most four bytes. */
    bool readVariableLength (std::uint32_t& value) noexcept
    {
        // Each byte adds seven bits, and a set top bit means another byte follows; e.g. 0x81 0x00
        // gives 128. Four bytes that all continue, or data ending mid-quantity, return false.
        value = 0;
        for (int i = 0; i < 4 && has (1); ++i)
        {
            const unsigned char byte = *p++;
            value = (value << 7) | (byte & 0x7fu);
            if ((byte & 0x80u) == 0)
                return true;
        }
        return false;
    }
};

struct TickEvent
{
    std::uint64_t tick;
    juce::MidiMessage message;
};

struct TempoChange
{
    std::uint64_t tick;
    std::uint32_t microsecondsPerQuarter;
};

/** Reads one track's events; returns a phrase naming the problem, or empty. */
juce::String readTrack (Cursor track, int trackNumber, std::vector<TickEvent>& events, std::vector<TempoChange>& tempos)
{
    const auto inTrack = " in track " + juce::String (trackNumber);
    std::uint64_t tick = 0;
    // Zero means there is no running status yet, so a data byte before any status byte is an
    // error.
    unsigned char runningStatus = 0;

    while (track.has (1))
    {
        std::uint32_t delta = 0;
        if (! track.readVariableLength (delta))
            return "has a broken delta time" + inTrack;
        tick += delta;

        if (! track.has (1))
            return "ends in the middle of an event" + inTrack;

        // A byte below 0x80 is left unread: under running status it is the event's first data
        // byte.
        unsigned char status = *track.p;
        if (status >= 0x80)
            ++track.p;
        else if (runningStatus != 0)
            status = runningStatus;
        else
            return "has data without a status byte" + inTrack;

        if (status == 0xff || status == 0xf0 || status == 0xf7)
        {
            // Meta and SysEx events carry their length, and cancel running status.
            runningStatus = 0;
            unsigned char type = 0;
            if (status == 0xff)
            {
                if (! track.has (1))
                    return "ends in the middle of a meta event" + inTrack;
                type = *track.p++;
            }

            std::uint32_t length = 0;
            if (! track.readVariableLength (length))
                return "has a broken event length" + inTrack;
            if (! track.has (length))
                return juce::String (status == 0xff ? "has a meta event" : "has a SysEx event") + " that runs past the end of track "
                    + juce::String (trackNumber);

            // A tempo event (0x51) holds microseconds per quarter note in three big-endian bytes.
            // A tempo of 0 is refused.
            if (status == 0xff && type == 0x51)
            {
                if (length != 3)
                    return "has a tempo event of " + juce::String (length) + " bytes (a tempo takes 3)" + inTrack;
                const auto micros = bigEndian (track.p, 3);
                if (micros == 0)
                    return "has a tempo of 0" + inTrack;
                tempos.push_back ({ tick, micros });
            }

            track.p += length;

            // Any bytes after the end-of-track event in the same chunk are skipped along with the
            // rest of the chunk.
            if (status == 0xff && type == 0x2f)
                break; // end of track
            continue;
        }

        // What is left here is 0xF1 to 0xFE, the system common and realtime messages.
        if (status >= 0xf0)
            return "has a system message that a MIDI file cannot hold" + inTrack;

        runningStatus = status;
        const unsigned char kind = status & 0xf0;
        // Program change (0xC0) and channel pressure (0xD0) take one data byte; the other channel
        // messages take two.
        const int dataBytes = kind == 0xc0 || kind == 0xd0 ? 1 : 2;

        if (! track.has ((std::uint64_t) dataBytes))
            return "ends in the middle of an event" + inTrack;

        const unsigned char first = track.p[0];
        const unsigned char second = dataBytes == 2 ? track.p[1] : 0;
        // A data byte with its top bit set is a status byte, which means the event was cut short.
        if (first >= 0x80 || second >= 0x80)
            return "has a broken event" + inTrack;
        track.p += dataBytes;

        // Only note-off, note-on and control change are kept; program change, pressure and pitch
        // bend are read past and dropped.
        if (kind == 0x80 || kind == 0x90 || kind == 0xb0)
            events.push_back ({ tick, juce::MidiMessage ((int) status, (int) first, (int) second) });
    }

    return {};
}
} // namespace

MidiFileContents readMidiFile (const std::string& bytes)
{
    MidiFileContents contents;
    // Every failure goes through fail, so a broken file yields no events, only the error.
    const auto fail = [&contents] (const juce::String& problem) {
        contents.events.clear();
        contents.error = problem;
        return contents;
    };

    const auto* data = reinterpret_cast<const unsigned char*> (bytes.data());
    Cursor file { data, data + bytes.size() };

    if (! file.has (14) || std::memcmp (file.p, "MThd", 4) != 0)
        return fail ("is not a standard MIDI file");

    const auto headerLength = bigEndian (file.p + 4, 4);
    // The header may be longer than 6 bytes; the bytes beyond them are skipped when the cursor
    // moves 8 + headerLength.
    if (headerLength < 6 || ! file.has (8ull + headerLength))
        return fail ("has a broken header");

    const auto format = bigEndian (file.p + 8, 2);
    const auto division = bigEndian (file.p + 12, 2);
    file.p += 8 + headerLength;

    if (format > 2)
        return fail ("is of MIDI file format " + juce::String (format) + ", which does not exist (0, 1 and 2 do)");

    double secondsPerSmpteTick = 0.0;
    if ((division & 0x8000u) != 0)
    {
        // In SMPTE form the high byte is the negative frame rate in two's complement (0xE7 is
        // -25), and the low byte is ticks per frame. 29 stands for 29.97, so e.g. 25 frames of 40
        // ticks give 1/1000 second per tick.
        const int framesPerSecond = -(int) (std::int8_t) (division >> 8);
        const int ticksPerFrame = (int) (division & 0xffu);
        if ((framesPerSecond != 24 && framesPerSecond != 25 && framesPerSecond != 29 && framesPerSecond != 30) || ticksPerFrame == 0)
            return fail ("has a broken SMPTE time division");
        secondsPerSmpteTick = 1.0 / ((framesPerSecond == 29 ? 29.97 : framesPerSecond) * ticksPerFrame);
    }
    else if (division == 0)
    {
        return fail ("has a time division of 0 ticks per quarter note");
    }

    std::vector<TickEvent> events;
    std::vector<TempoChange> tempos;
    int tracks = 0;

    while (file.has (8))
    {
        // Chunks other than MTrk are skipped by their length. Fewer than eight bytes left at the
        // end of the file end the loop without an error.
        const bool isTrack = std::memcmp (file.p, "MTrk", 4) == 0;
        const auto length = bigEndian (file.p + 4, 4);
        file.p += 8;

        if (! file.has (length))
            return fail (isTrack ? "has a track (track " + juce::String (tracks + 1) + ") that runs past the end of the file"
                                 : juce::String ("has a chunk that runs past the end of the file"));

        if (isTrack)
            if (auto problem = readTrack ({ file.p, file.p + length }, ++tracks, events, tempos); problem.isNotEmpty())
                return fail (problem);

        file.p += length;
    }

    if (tracks == 0)
        return fail ("has no tracks");

    // Track by track, each in file order: a stable sort keeps that order at equal times.
    const auto byTick = [] (const auto& a, const auto& b) { return a.tick < b.tick; };
    std::stable_sort (events.begin(), events.end(), byTick);
    std::stable_sort (tempos.begin(), tempos.end(), byTick);

    // With no tempo event the default is 500000 microseconds per quarter note, i.e. 120 per
    // minute.
    double seconds = 0.0, microsecondsPerQuarter = 500000.0;
    std::uint64_t tempoTick = 0;
    size_t nextTempo = 0;

    for (const auto& e : events)
    {
        double time = 0.0;

        if (secondsPerSmpteTick > 0.0)
        {
            time = (double) e.tick * secondsPerSmpteTick;
        }
        else
        {
            const auto secondsPerTick = [&] { return microsecondsPerQuarter / 1.0e6 / (double) division; };
            // Tempo changes at or before the event's tick are folded into seconds. The walk only
            // moves forward, which relies on the events being in tick order. E.g. at 480 ticks per
            // quarter, 960 ticks at 500000 and then a change to 250000 place tick 1440 at 1.0 +
            // 480 x 250000 / 1e6 / 480 = 1.25 seconds.
            for (; nextTempo < tempos.size() && tempos[nextTempo].tick <= e.tick; ++nextTempo)
            {
                seconds += (double) (tempos[nextTempo].tick - tempoTick) * secondsPerTick();
                tempoTick = tempos[nextTempo].tick;
                microsecondsPerQuarter = tempos[nextTempo].microsecondsPerQuarter;
            }
            time = seconds + (double) (e.tick - tempoTick) * secondsPerTick();
        }

        contents.events.push_back ({ time, e.message });
    }

    return contents;
}
} // namespace tuvo::render
