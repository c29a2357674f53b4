#pragma once

#include <juce_core/juce_core.h>

namespace tuvo::test
{
/** A fresh folder for one test, removed with everything in it afterwards. */
class TemporaryFolder final
{
public:
    explicit TemporaryFolder (const juce::String& name) : root (juce::File::createTempFile (name)) { root.createDirectory(); }
    ~TemporaryFolder() { root.deleteRecursively(); }

    TemporaryFolder (const TemporaryFolder&) = delete;
    TemporaryFolder& operator= (const TemporaryFolder&) = delete;

    /** A file or folder inside, which need not exist. */
    juce::File file (const juce::String& relativePath) const { return root.getChildFile (relativePath); }

    const juce::File root;
};
} // namespace tuvo::test
