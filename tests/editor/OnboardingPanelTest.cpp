/*
 * Drives the setup guide panel of a hosted editor through the test fixture. Each test builds an
 * editor with a given detected host and stored choice, opens the guide with the Setup button, then
 * inspects the host box, hint, layout and the UI prefs the panel writes. OpenGuide bundles that
 * sequence, and it writes the stored choice into the prefs before the fixture builds the editor,
 * so the panel reads that choice when it opens. The free functions for host detection, step text
 * and step layout are checked directly. The guides button is checked by catching the program it
 * launches.
 */
#include "EditorFixture.h"

#include "tests/support/FakeProgram.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>

namespace
{
using A = tuvo::test::EditorControls;
using tuvo::test::EditorFixture;
using tuvo::ui::Daw;

/** A hosted editor (detected workstation or none) with the setup guide open. */
struct OpenGuide
{
    // The fixture member is built from optionsFor, so the stored pref is already written when the
    // editor is created. The Setup click then opens the panel that panel() returns.
    OpenGuide (std::optional<Daw> host, int storedDaw, const juce::String& hostName = {})
        : f (optionsFor (host, storedDaw, hostName))
    {
        A::setupButton (f.ed()).onClick();
    }

    // Besides returning the options, this writes storedDaw into the shared UI prefs as a side
    // effect. The raw integer is stored, including values such as 42 that name no offered host.
    static tuvo::test::EditorOptions optionsFor (std::optional<Daw> host, int storedDaw, const juce::String& hostName)
    {
        auto options = tuvo::test::optionsFor (false);
        options.daw = host;
        options.hostName = hostName;
        tuvo::ui::openUiPrefs()->setValue (tuvo::ui::prefs::setupDaw, storedDaw);
        return options;
    }

    // Dereferences without a check, so it is only valid while the guide is open.
    tuvo::ui::OnboardingPanel& panel() { return *A::onboarding (f.ed()); }

    EditorFixture f;
};

// Collects the item texts by index, not by item ID, in the order the box lists them.
juce::StringArray itemsOf (const juce::ComboBox& box)
{
    juce::StringArray items;
    for (int i = 0; i < box.getNumItems(); ++i)
        items.add (box.getItemText (i));
    return items;
}

TEST (OnboardingPanel, TheDetectedHostOrTheStoredChoiceGivesTheSteps)
{
    // This platform's hosts; Ableton Live and Logic Pro run on macOS only.
    const struct
    {
        // When set, the detected host wins over the stored value, which is 3 in every detected
        // case here.
        std::optional<Daw> host;
        const char* name;
        // Raw stored pref value. Without a detected host, 4 gives Daw::bitwig, while 1 and 42 fall
        // back to Daw::anyHost because neither is a host the box offers on this platform.
        int stored;
        Daw shown;
        const char* hint;
    } cases[] = { { Daw::ardour, "Ardour", 3, Daw::ardour, "Detected: Ardour" },
                  { Daw::anyHost, "Renoise", 3, Daw::anyHost, "Detected: Renoise" },
                  { Daw::carla, "", 3, Daw::carla, "Detected: Carla" },
                  { std::nullopt, "", 4, Daw::bitwig, "Pick your DAW" },
                  { std::nullopt, "", 1, Daw::anyHost, "Pick your DAW" }, // Logic Pro: not here
                  { std::nullopt, "", 42, Daw::anyHost, "Pick your DAW" } };

    for (const auto& c : cases)
    {
        OpenGuide open (c.host, c.stored, c.name);
        auto& panel = open.panel();
        EXPECT_EQ (A::daw (panel), c.shown) << c.hint;
        EXPECT_EQ (A::dawHint (panel), c.hint);
        EXPECT_EQ (A::hostBox (panel).getText(), tuvo::ui::hostName (c.shown)) << c.hint;
        // The box offers the same five entries whatever was detected or stored.
        EXPECT_EQ (itemsOf (A::hostBox (panel)),
                   juce::StringArray ("Ardour", "Reaper", "Bitwig Studio", "Carla", "Any LV2/VST3 host"));
        // Controls named "ableton" and "logic" are not built at all on this platform.
        EXPECT_EQ (tuvo::test::find<juce::Component> (panel, "ableton"), nullptr) << "macOS only";
        EXPECT_EQ (tuvo::test::find<juce::Component> (panel, "logic"), nullptr);
        // The panel keeps a fixed place whichever host is shown. Its 680 width and 240 height are
        // the figures the step layout test sizes against.
        EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (20, 148, 680, 240));
    }

    // Four steps for each host, saying what that host calls things.
    const struct
    {
        Daw daw;
        const char* says;
    } steps[] = { { Daw::logicPro, "AU MIDI-controlled Effects" }, { Daw::abletonLive, "MIDI To" }, { Daw::ardour, "Pin Connections" }, { Daw::reaper, "send with MIDI" }, { Daw::bitwig, "Note Receiver" }, { Daw::carla, "Patchbay" }, { Daw::anyHost, "MIDI input" } };
    for (const auto& c : steps)
    {
        // Every host gets exactly four steps, including the two whose entries are not offered
        // here.
        EXPECT_EQ (tuvo::ui::setupSteps (c.daw).size(), 4) << c.says;
        EXPECT_TRUE (tuvo::ui::setupSteps (c.daw).joinIntoString (" ").contains (c.says)) << c.says;
    }
    EXPECT_TRUE (tuvo::ui::setupSteps (Daw::logicPro)[0].startsWith ("Create a Software Instrument track."));
    EXPECT_TRUE (tuvo::ui::setupSteps (Daw::abletonLive)[0].startsWith ("Put Chordwell on the audio track"));
}

TEST (OnboardingPanel, TheHostIsToldByItsTypeOrItsProgram)
{
    using H = juce::PluginHostType;
    const struct
    {
        H::HostType type;
        const char* path;
        // std::nullopt means no host was detected, so the panel asks the user to pick.
        std::optional<Daw> daw;
        const char* name;
    } cases[] = { { H::Ardour, "/usr/lib/ardour8/ardour-8.4.0", Daw::ardour, "Ardour" },
                  { H::Reaper, "/opt/REAPER/reaper", Daw::reaper, "Reaper" },
                  { H::BitwigStudio, "/opt/bitwig-studio/BitwigPluginHost-X64-SSE41", Daw::bitwig, "Bitwig Studio" },
                  { H::Renoise, "/usr/bin/renoise", Daw::anyHost, "Renoise" },
                  { H::TracktionWaveform, "/usr/bin/Waveform13", Daw::anyHost, "Tracktion Waveform" },
                  { H::UnknownHost, "/usr/bin/carla", Daw::carla, "Carla" },
                  { H::UnknownHost, "/usr/lib/carla/carla-bridge-native", Daw::carla, "Carla" },
                  { H::UnknownHost, "/usr/bin/qtractor", Daw::anyHost, "Qtractor" },
                  { H::UnknownHost, "/usr/bin/jalv.gtk3", std::nullopt, "" },
                  { H::AbletonLive11, "/opt/Ableton/Live", std::nullopt, "" } }; // not a Linux host

    for (const auto& c : cases)
    {
        // detectHost uses the JUCE host type when that names a host, and falls back to the program
        // path when the type is UnknownHost. A program it knows but has no tailored guide for gets
        // Daw::anyHost with its own name. An unknown program, or a host type with no guide on this
        // platform, gets no Daw and an empty name.
        const auto host = tuvo::ui::detectHost (c.type, c.path);
        EXPECT_EQ (host.daw, c.daw) << c.path;
        EXPECT_EQ (host.name, c.name) << c.path;
    }
}

TEST (OnboardingPanel, TheHostBoxLayoutAndTheStoredChoice)
{
    // Stored 2 with no detected host opens on Daw::ardour, as the last check below confirms.
    OpenGuide open (std::nullopt, 2);
    auto& panel = open.panel();

    // Header row: the host box, the guides button and the Done button sit left to right on one
    // 26-pixel row at y 12.
    EXPECT_EQ (A::hostBox (panel).getBounds(), juce::Rectangle<int> (236, 12, 202, 26));
    EXPECT_EQ (A::guidesButton (panel).getBounds(), juce::Rectangle<int> (454, 12, 122, 26));
    EXPECT_EQ (A::onboardingDoneButton (panel).getBounds(), juce::Rectangle<int> (584, 12, 80, 26));
    EXPECT_EQ (tuvo::TuvoLookAndFeel::styleOf (A::onboardingDoneButton (panel)), tuvo::ButtonStyle::accent);
    EXPECT_EQ (A::guidesButton (panel).getTooltip(), "Open the Tuvo setup guides");
    EXPECT_EQ (A::daw (panel), Daw::ardour);

    // Choosing Bitwig Studio shows its steps at once and is remembered.
    A::hostBox (panel).setSelectedId ((int) Daw::bitwig + 1, juce::sendNotificationSync);
    EXPECT_EQ (A::daw (panel), Daw::bitwig);
    EXPECT_EQ (tuvo::ui::openUiPrefs()->getIntValue (tuvo::ui::prefs::setupDaw, -1), (int) Daw::bitwig);

    // Choosing in code goes the same way as a user pick: the box text updates and the pref is
    // written.
    panel.selectDaw (Daw::carla);
    EXPECT_EQ (A::hostBox (panel).getText(), "Carla");
    EXPECT_EQ (tuvo::ui::openUiPrefs()->getIntValue (tuvo::ui::prefs::setupDaw, -1), (int) Daw::carla);
}

TEST (OnboardingPanel, EveryClosePathRecordsThatItWasSeen)
{
    const struct
    {
        const char* path;
        std::function<void (ChordwellPluginAudioProcessorEditor&)> close;
    } paths[] = {
        { "Done", [] (auto& e) { A::onboardingDoneButton (*A::onboarding (e)).onClick(); } },
        { "Back", [] (auto& e) { A::setupButton (e).onClick(); } },
        { "Escape", [] (auto& e) { e.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); } },
        { "Maps", [] (auto& e) { A::mapsButton (e).onClick(); } },
    };

    for (const auto& p : paths)
    {
        // Stored 0 with no detected host; none of the close paths depends on which host is shown.
        OpenGuide open (std::nullopt, 0);
        // Cleared after opening, so only the close action under test can set it back to true.
        tuvo::ui::openUiPrefs()->setValue (tuvo::ui::prefs::onboardingDone, false);

        p.close (open.f.ed());
        // The flag is checked before messages are pumped, so every path must write it
        // synchronously. The panel only has to be gone after pending messages run, and the Setup
        // button must show its closed label again.
        EXPECT_TRUE (tuvo::ui::openUiPrefs()->getBoolValue (tuvo::ui::prefs::onboardingDone)) << p.path;
        tuvo::test::pumpMessages();
        EXPECT_EQ (A::onboarding (open.f.ed()), nullptr) << p.path;
        EXPECT_EQ (A::setupButton (open.f.ed()).getButtonText(), "Setup") << p.path;
    }

    // The first run opens it at the first tick, and not again once it was dismissed.
    {
        // The inner scope destroys this fixture before the second one is built, so the second
        // starts from the dismissed flag that the Done click stored.
        EditorFixture f (tuvo::test::optionsFor (false, true));
        f.tick();
        ASSERT_NE (A::onboarding (f.ed()), nullptr);
        A::onboardingDoneButton (*A::onboarding (f.ed())).onClick();
        tuvo::test::pumpMessages();
    }
    EditorFixture again (tuvo::test::optionsFor (false));
    // Three ticks with no panel show that the stored dismissal stops the first-run opening.
    again.tick (3);
    EXPECT_EQ (A::onboarding (again.ed()), nullptr);
}

TEST (OnboardingPanel, StepsAreEvenlySpacedAndFitThePanel)
{
    // The second step repeats its sentence 20 times so that it wraps at 392 pixels; the others fit
    // on one line.
    const juce::StringArray steps { "Short.", juce::String::repeatedString ("A long step. ", 20), "Short.", "Short." };
    // 392 is the step text width, the panel's 680 less 288, the same figure used for the real
    // steps below.
    const auto tops = tuvo::ui::stepPositions (steps, 392);

    ASSERT_EQ (tops.size(), 4u);
    // The first step starts at 64, clear of the header row, which ends at 38.
    EXPECT_EQ (tops[0], 64);
    // After a one-line step, its number's square (20) and the gap (10); a long step
    // pushes the next down by its text, with the same gap below it.
    EXPECT_EQ (tops[1] - tops[0], 30);
    // At least 48 pixels: 2, plus three 12-pixel lines, plus the 10-pixel gap. GE is used because
    // the text may wrap onto more lines.
    EXPECT_GE (tops[2] - tops[1], 2 + 3 * 12 + 10) << "three lines of 12 px text, then the gap";
    EXPECT_EQ (tops[3] - tops[2], 30);

    // At the panel's width every real step starts below the one before, and the last
    // ends above the panel's bottom margin.
    for (auto daw : { Daw::abletonLive, Daw::logicPro, Daw::ardour, Daw::reaper, Daw::bitwig, Daw::carla, Daw::anyHost })
    {
        const auto real = tuvo::ui::setupSteps (daw);
        const auto realTops = tuvo::ui::stepPositions (real, 680 - 288);
        for (size_t i = 1; i < realTops.size(); ++i)
            EXPECT_GE (realTops[i] - realTops[i - 1], 30);
        // The last step must end at or above 224, the panel's 240 height less a 16-pixel margin.
        EXPECT_LE (tuvo::ui::stepsBottom (real, 680 - 288), 240 - 16);
    }
}

TEST (OnboardingPanel, TheGuidesButtonOpensTheSelectedChapter)
{
    // ScopedHome and the fake xdg-open catch the URL launch, so a click records its arguments in a
    // log instead of opening a browser.
    tuvo::test::ScopedHome home;
    tuvo::test::FakeProgram browser (home, "xdg-open");

    // The stored value is the raw Daw number, so the guide opens on the reaper chapter.
    OpenGuide open (std::nullopt, (int) Daw::reaper);
    A::guidesButton (open.panel()).onClick();
    EXPECT_EQ (browser.arguments(), juce::StringArray ("https://site.example/pages/setup#reaper"));

    // Each anchor is the host's lowercase name, with any-host for Daw::anyHost.
    for (const auto& [daw, anchor] : { std::pair { Daw::ardour, "ardour" }, { Daw::bitwig, "bitwig" }, { Daw::carla, "carla" }, { Daw::anyHost, "any-host" } })
    {
        // Deleting the log means arguments() sees only the launch from this pass.
        browser.log.deleteFile();
        open.panel().selectDaw (daw);
        A::guidesButton (open.panel()).onClick();
        EXPECT_EQ (browser.arguments(), juce::StringArray (juce::String ("https://site.example/pages/setup#") + anchor));
    }
}
} // namespace
