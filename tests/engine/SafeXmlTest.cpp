/*
 * Checks the pre-parse gate isSafeToParse, which judges raw UTF-8 bytes against limits before any
 * parser runs, and parseSafely, which returns an element or nullptr. Limits are three numbers: a
 * size in bytes, a nesting depth, and a budget for character references in attribute values,
 * charged as references times value length. The gate refuses anything that could nest deeper than
 * it shows, such as DOCTYPEs, unknown or unterminated constructs and odd names. It still accepts
 * unclosed elements, so a document that passes may fail to parse.
 */
#include "engine/SafeXml.h"
#include "engine/Utf8.h"
#include "tests/support/XmlFixtures.h"

#include <gtest/gtest.h>

namespace tuvo
{
namespace
{
bool safe (const juce::String& text, xml::Limits limits = xml::defaultLimits)
{
    // Passes the length in UTF-8 bytes, since the gate works on bytes rather than characters.
    return xml::isSafeToParse (text.toRawUTF8(), text.getNumBytesAsUTF8(), limits);
}
} // namespace

TEST (SafeXml, AcceptsWhatJuceWritesAndPlainHandWrittenXml)
{
    juce::XmlElement state ("Parameters");
    // Newline, tab and the characters XML must escape, so the writer's escaping of attribute
    // values is part of what must be accepted.
    state.setAttribute ("midiLearnTable", "TUVOMAP v1\nnote 1 60 4 7 0 0 0 0 1 1\n<&>\"'\t");
    auto* param = state.createNewChildElement ("PARAM");
    param->setAttribute ("id", "DRYWET");
    param->setAttribute ("value", 25.5);
    state.createNewChildElement ("TEXT")->addTextElement (juce::String (juce::CharPointer_UTF8 ("a < b && c > d \xc3\xa9")));

    // Under the default limits 64 levels pass and 65 are refused; the last case is unclosed yet
    // accepted, because the gate bounds depth and cost rather than checking that every tag closes.
    const juce::String cases[] = {
        state.toString(),
        state.toString (juce::XmlElement::TextFormat().singleLine()),
        "<?xml version=\"1.0\"?>\n<!-- saved by hand -->\n<PROPERTIES>\n  <VALUE name='x' val='1'/>\n"
        "  <VALUE name=\"audioSetup\"><DEVICESETUP deviceType=\"JACK\"><MIDIINPUT name=\"a\"/></DEVICESETUP></VALUE>\n"
        "</PROPERTIES>\n",
        "<a><![CDATA[ <b> & ]]></a>",
        "<a x=\"&#10;&#x41;&amp;&lt;&gt;&quot;&apos;\" y = 'z' >text</a >",
        test::nestedXml ("a", 64),
        "<unclosed><still>",
    };

    for (const auto& text : cases)
        EXPECT_TRUE (safe (text)) << text;
}

TEST (SafeXml, RefusesWhatCouldNestDeeperThanItShowsOrIsTooLarge)
{
    struct Case
    {
        const char* label;
        juce::String text;
    };
    const Case cases[] = {
        { "65 levels", test::nestedXml ("a", 65) },
        { "50,000 levels", test::nestedXml ("a", 50000) },
        { "a DOCTYPE", "<!DOCTYPE a [<!ENTITY e \"<a><a>\">]><a>&e;</a>" },
        { "an unknown entity", "<a>&<a><a><a>;</a>" },
        { "an entity without its semicolon", "<a>&amp</a>" },
        { "a long character reference", "<a>&#123456789012;</a>" },
        { "'<' inside an attribute", "<a x=\"<a>\"/>" },
        { "an unquoted attribute", "<a x=1>" },
        { "an attribute without a value", "<a x><a><a>" },
        { "junk inside a tag", "<a $><a>" },
        { "a tag without a name", "< a>" },
        { "a tag name that starts with a digit", "<a><2a x=\"1\"/></a>" },
        { "an attribute name that starts with '-'", "<a -x=\"1\"/>" },
        { "a name that is not ASCII", juce::String::fromUTF8 ("<a \xc3\xa9=\"1\"/>") },
        { "a header declaring another encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>" },
        { "a closing tag without an opening one", "</a><a>" },
        { "junk inside a closing tag", "<a></a x>" },
        { "an unterminated comment", "<a><!-- <a>" },
        { "an unterminated CDATA section", "<a><![CDATA[ <a>" },
        { "an unterminated quote", "<a x=\"<a>" },
        { "a processing instruction inside an element", "<a><?pi x?>text</a>" },
        { "an attribute twice", "<a id=\"1\" id=\"2\"/>" },
        { "65 attributes", "<a" + [] { juce::String a; for (int i = 0; i < 65; ++i) a << " a" << i << "=\"\""; return a; }() + "/>" },
    };

    for (const auto& c : cases)
        EXPECT_FALSE (safe (c.text)) << c.label;

    // The explicit length of 8 counts the NUL byte; a juce::String would stop at it, so the
    // raw-pointer overload is used.
    EXPECT_FALSE (xml::isSafeToParse ("<a>\0</a>", 8)) << "a NUL byte";
    // Under a size limit of 16 bytes, this 17-byte text is refused while the 15-byte one below is
    // accepted.
    EXPECT_FALSE (safe ("<a>0123456789</a>", { 16, 64, 0 })) << "larger than the size limit";
    EXPECT_TRUE (safe ("<a>01234567</a>", { 16, 64, 0 })) << "at the size limit";

    const auto deep = test::nestedXml ("a", 60000);
    EXPECT_EQ (xml::parseSafely (deep), nullptr);
    // Passes the gate, since unclosed elements are allowed, but the parser rejects it.
    EXPECT_EQ (xml::parseSafely ("<a><b/>"), nullptr) << "safe to parse but not XML";
    ASSERT_NE (xml::parseSafely ("<a><b/></a>"), nullptr);
}
TEST (SafeXml, BoundsTheParsersCostForReferencesInAttributeValues)
{
    // Four references in a value of 22 bytes cost 88.
    const juce::String value = "<a x=\"&amp;&amp;&lt;&gt;0000\"/>";
    // The value is 22 bytes holding 4 references, so its cost is 4 × 22 = 88: a budget of 88
    // passes and 87 fails.
    EXPECT_TRUE (safe (value, { 1000, 8, 88 }));
    EXPECT_FALSE (safe (value, { 1000, 8, 87 }));
    // Budget 0, yet references in text are accepted, because only attribute values are charged.
    EXPECT_TRUE (safe ("<a>&amp;&amp;&amp;</a>", { 1000, 8, 0 })) << "text is read at no such cost";

    // Line breaks and tabs in values are put in as themselves: a long multi-line value
    // parses at no cost, and reads the same.
    std::string text8;
    for (int i = 0; i < 200000; ++i)
        text8 += "note 1 60 4 7 0 0 0 0 1 1\n";
    const auto lines = juce::String (text8);
    juce::XmlElement element ("Parameters");
    element.setAttribute ("midiLearnTable", lines + "\t\r<&>");
    const auto text = element.toString();
    // toString writes each newline in the attribute as a character reference, so 200,000
    // references in a value of several million bytes exceed the default budget.
    EXPECT_FALSE (safe (text)) << "as written, each line break is a reference";

    // parseSafely still succeeds where the gate refused, and the value comes back exactly, tab,
    // carriage return and escaped characters included.
    const auto parsed = xml::parseSafely (text);
    ASSERT_NE (parsed, nullptr);
    EXPECT_EQ (parsed->getStringAttribute ("midiLearnTable"), lines + "\t\r<&>");

    const auto mixed = xml::parseSafely ("<a x=\"&#10;&#xA;&#9;\"><![CDATA[&#10;]]></a>");
    ASSERT_NE (mixed, nullptr);
    // Decimal and hex references for newline and a tab reference come back as those characters,
    // while the same text inside CDATA is left as written.
    EXPECT_EQ (mixed->getStringAttribute ("x"), "\n\n\t");
    EXPECT_EQ (mixed->getAllSubText(), "&#10;") << "CDATA stays as it is";
}

TEST (SafeXml, RefusesTextThatIsNotWellFormedUtf8)
{
    struct Case
    {
        const char* label;
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        { "ASCII", "plain", true },
        { "two, three and four bytes", "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5", true },
        { "a stray continuation byte", "a\x9d", false },
        { "0xff", "\xff\xff", false },
        { "a sequence cut by the end", "\xe2\x82", false },
        { "an overlong slash", "\xc0\xaf", false },
        { "a surrogate", "\xed\xa0\x80", false },
        { "beyond U+10FFFF", "\xf4\x90\x80\x80", false },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (isValidUtf8 (c.bytes.data(), c.bytes.size()), c.valid) << c.label;
        // Each byte sequence sits both in an attribute value and in element text, so the gate and
        // the parser must judge the encoding alike in both places.
        const auto document = "<a x=\"" + c.bytes + "\">" + c.bytes + "</a>";
        EXPECT_EQ (xml::isSafeToParse (document.data(), document.size()), c.valid) << c.label;
        EXPECT_EQ (xml::parseSafely (document.data(), document.size()) != nullptr, c.valid) << c.label;
    }
}
} // namespace tuvo
