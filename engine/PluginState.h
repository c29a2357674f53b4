#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>
#include <string>

/*  The processor's saved state: the parameter tree as XML in JUCE's binary wrapping, with
    the learned chords' text in its "midiLearnTable" attribute.
*/
namespace tuvo::state
{
/** The state block of the parameters (a copy of the tree) and the learned chords' text. */
void write (juce::ValueTree parameters, const std::string& mappingText, juce::MemoryBlock& destination);

struct Restored
{
    /** The parameter tree, every parameter of `ids` in it with a finite value. */
    juce::ValueTree parameters;
    /** The learned chords' text, when the state holds any. */
    std::optional<std::string> mappingText;
};

/** The state of a block, or nothing when the block is not a state of the tree type (not
    JUCE's binary wrapping, not plain XML within the limits, another root). A value that
    is not a finite number, and a parameter of `ids` the state does not hold (a state
    saved before it existed), take `startValueOf` it. Text between elements is dropped. */
std::optional<Restored> read (const void* data, int sizeInBytes, const juce::Identifier& treeType,
                              const juce::StringArray& ids, const std::function<float (const juce::String&)>& startValueOf);
} // namespace tuvo::state
