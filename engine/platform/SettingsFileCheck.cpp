#include "SettingsFileCheck.h"

#include "RegularFile.h"
#include "engine/SafeXml.h"

namespace tuvo::platform
{
SettingsFileState inspectSettingsFile (const juce::File& file)
{
    if (file.isDirectory())
        return SettingsFileState::directory;

    // Refused unread when far larger than anything the program writes there.
    ReadProblem problem = ReadProblem::none;
    const auto content = readRegularFile (file, maxSettingsFileBytes, &problem);

    if (! content)
        return problem == ReadProblem::missing ? SettingsFileState::missing : SettingsFileState::damaged;

    // JUCE's properties files are XML here; a binary one (or anything else) is not ours.
    if (! xml::isSafeToParse (content->data(), content->size()))
        return SettingsFileState::damaged;

    // Checked above: JUCE's parser may read it as it is.
    const auto document = juce::parseXML (juce::String::fromUTF8 (content->data(), (int) content->size()));
    if (document == nullptr || ! document->getTagName().equalsIgnoreCase ("PROPERTIES"))
        return SettingsFileState::damaged;

    // JUCE parses values as XML too: "audioSetup" when the devices are set up, and every
    // value each time it saves. Only a value that starts with markup gets past its first
    // character.
    for (const auto* value : document->getChildIterator())
    {
        const auto text = value->getStringAttribute ("val");
        if (text.trimStart().startsWithChar ('<') && ! xml::isSafeToParse (text.toRawUTF8(), text.getNumBytesAsUTF8()))
            return SettingsFileState::damaged;
    }

    return SettingsFileState::usable;
}

juce::File setAsideFileFor (const juce::File& file)
{
    return file.getSiblingFile (file.getFileName() + ".bad");
}

bool setAsideIfDamaged (const juce::File& file)
{
    if (inspectSettingsFile (file) != SettingsFileState::damaged)
        return false;

    return file.moveFileTo (setAsideFileFor (file));
}
} // namespace tuvo::platform
