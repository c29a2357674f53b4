/*
 * Picks the writer for the chosen output type. FLAC gets FlacWriter and every other type gets
 * WavWriter, the only one given the frame count up front.
 */
#include "AudioFileWriter.h"

#include "FlacWriter.h"
#include "WavWriter.h"

namespace tuvo::render
{
std::unique_ptr<AudioFileWriter> makeAudioFileWriter (OutputTarget& target, FileType type, double sampleRate,
                                                      SampleFormat format, std::uint64_t numFrames)
{
    if (type == FileType::flac)
        return std::make_unique<FlacWriter> (target, sampleRate, format);
    return std::make_unique<WavWriter> (target, sampleRate, format, numFrames);
}
} // namespace tuvo::render
