#include "PluginState.h"

#include "SafeXml.h"

#include <cmath>
#include <cstring>

namespace tuvo::state
{
namespace
{
/** The XML of a state block in the form copyXmlToBinary writes (magic, length, text),
    or null when the block is not one, or its text is not plain XML within the limits
    (deep nesting would overflow the parser's stack). */
std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356;

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return nullptr;

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (length <= 0)
        return nullptr;

    // The text ends at the length given, or at a NUL byte before it, as JUCE reads it.
    const auto* text = static_cast<const char*> (data) + 8;
    return xml::parseSafely (text, ::strnlen (text, (std::size_t) std::min (sizeInBytes - 8, length)));
}

/** A state holds elements and attributes only: text between its elements, which a value
    tree cannot hold, is dropped. (The XML was checked to nest no deeper than 64.) */
void dropTextElements (juce::XmlElement& element)
{
    element.deleteAllTextElements();
    for (auto* child : element.getChildIterator())
        dropTextElements (*child);
}

const juce::Identifier mappingTextKey ("midiLearnTable");
} // namespace

void write (juce::ValueTree parameters, const std::string& mappingText, juce::MemoryBlock& destination)
{
    parameters.setProperty (mappingTextKey, juce::String (mappingText), nullptr);

    if (const auto xml = parameters.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destination);
}

std::optional<Restored> read (const void* data, int sizeInBytes, const juce::Identifier& treeType,
                              const juce::StringArray& ids, const std::function<float (const juce::String&)>& startValueOf)
{
    const auto xml = readStateXml (data, sizeInBytes);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (treeType.toString()))
        return std::nullopt;

    dropTextElements (*xml);
    Restored restored { juce::ValueTree::fromXml (*xml), std::nullopt };
    auto& tree = restored.parameters;

    // A value that is not a finite number would reach the audio as NaN: it takes the
    // start value. Finite values out of range are clamped by the parameters themselves.
    for (auto child : tree)
    {
        if (! std::isfinite ((double) child.getProperty ("value")))
            child.setProperty ("value", startValueOf (child.getProperty ("id").toString()), nullptr);
    }

    if (tree.hasProperty (mappingTextKey))
    {
        restored.mappingText = tree.getProperty (mappingTextKey).toString().toStdString();
        tree.removeProperty (mappingTextKey, nullptr);
    }

    for (const auto& id : ids)
        if (! tree.getChildWithProperty ("id", id).isValid())
            tree.appendChild (juce::ValueTree ("PARAM", { { "id", id }, { "value", startValueOf (id) } }), nullptr);

    return restored;
}
} // namespace tuvo::state
