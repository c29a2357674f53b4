#include "EditorFixture.h"

#include "tests/support/FakeProgram.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>

namespace
{
using A = tuvo::test::EditorAccess;
using tuvo::test::EditorFixture;
using tuvo::ui::Daw;

/** A hosted editor (detected workstation or none) with the setup guide open. */
struct OpenGuide
{
    OpenGuide (std::optional<Daw> host, int storedDaw) : f (optionsFor (host, storedDaw))
    {
        A::setupButton (f.ed()).onClick();
    }

    static tuvo::test::EditorOptions optionsFor (std::optional<Daw> host, int storedDaw)
    {
        auto options = tuvo::test::optionsFor (false);
        options.daw = host;
        tuvo::ui::openUiPrefs()->setValue (tuvo::ui::prefs::setupDaw, storedDaw);
        return options;
    }

    tuvo::ui::OnboardingPanel& panel() { return *A::onboarding (f.ed()); }

    EditorFixture f;
};

TEST (OnboardingPanel, TheDetectedHostOrTheStoredChoiceGivesTheSteps)
{
    const struct
    {
        std::optional<Daw> host;
        int stored;
        Daw shown;
        const char* hint;
    } cases[] = { { Daw::logicPro, 0, Daw::logicPro, "Detected: Logic Pro" },
                  { Daw::abletonLive, 1, Daw::abletonLive, "Detected: Ableton Live" },
                  { std::nullopt, 1, Daw::logicPro, "Pick your DAW" },
                  { std::nullopt, 7, Daw::abletonLive, "Pick your DAW" } };

    for (const auto& c : cases)
    {
        OpenGuide open (c.host, c.stored);
        auto& panel = open.panel();
        EXPECT_EQ (A::daw (panel), c.shown) << c.hint;
        EXPECT_EQ (A::dawHint (panel), c.hint);
        EXPECT_EQ (A::logicButton (panel).getToggleState(), c.shown == Daw::logicPro) << c.hint;
        EXPECT_EQ (A::abletonButton (panel).getToggleState(), c.shown == Daw::abletonLive) << c.hint;
        EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (20, 148, 680, 240));
    }

    EXPECT_TRUE (tuvo::ui::setupSteps (Daw::logicPro)[0].startsWith ("Create a Software Instrument track."));
    EXPECT_TRUE (tuvo::ui::setupSteps (Daw::abletonLive)[0].startsWith ("Put Chordwell on the audio track"));
    EXPECT_EQ (tuvo::ui::setupSteps (Daw::abletonLive).size(), 4);
}

TEST (OnboardingPanel, ButtonsLayoutAndTheStoredChoice)
{
    OpenGuide open (std::nullopt, 1);
    auto& panel = open.panel();

    EXPECT_EQ (A::abletonButton (panel).getBounds(), juce::Rectangle<int> (236, 12, 98, 26));
    EXPECT_EQ (A::logicButton (panel).getBounds(), juce::Rectangle<int> (340, 12, 98, 26));
    EXPECT_EQ (A::guidesButton (panel).getBounds(), juce::Rectangle<int> (454, 12, 122, 26));
    EXPECT_EQ (A::onboardingDoneButton (panel).getBounds(), juce::Rectangle<int> (584, 12, 80, 26));
    EXPECT_EQ (A::abletonButton (panel).getRadioGroupId(), 101);
    EXPECT_EQ ((int) A::abletonButton (panel).getProperties()["tuvoStyle"], 2);
    EXPECT_EQ ((int) A::onboardingDoneButton (panel).getProperties()["tuvoStyle"], 1);
    EXPECT_EQ (A::guidesButton (panel).getTooltip(), "Open the Tuvo setup guides");

    // Choosing Ableton Live shows its steps at once and is remembered.
    A::abletonButton (panel).triggerClick();
    tuvo::test::pumpMessages();
    EXPECT_EQ (A::daw (panel), Daw::abletonLive);
    EXPECT_TRUE (A::abletonButton (panel).getToggleState());
    EXPECT_FALSE (A::logicButton (panel).getToggleState());
    EXPECT_EQ (tuvo::ui::openUiPrefs()->getIntValue (tuvo::ui::prefs::setupDaw, -1), 0);

    panel.selectDaw (Daw::logicPro);
    EXPECT_EQ (tuvo::ui::openUiPrefs()->getIntValue (tuvo::ui::prefs::setupDaw, -1), 1);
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
        OpenGuide open (std::nullopt, 0);
        tuvo::ui::openUiPrefs()->setValue (tuvo::ui::prefs::onboardingDone, false);

        p.close (open.f.ed());
        EXPECT_TRUE (tuvo::ui::openUiPrefs()->getBoolValue (tuvo::ui::prefs::onboardingDone)) << p.path;
        tuvo::test::pumpMessages();
        EXPECT_EQ (A::onboarding (open.f.ed()), nullptr) << p.path;
        EXPECT_EQ (A::setupButton (open.f.ed()).getButtonText(), "Setup") << p.path;
    }

    // The first run opens it at the first tick, and not again once it was dismissed.
    {
        EditorFixture f (tuvo::test::optionsFor (false, true));
        f.tick();
        ASSERT_NE (A::onboarding (f.ed()), nullptr);
        A::onboardingDoneButton (*A::onboarding (f.ed())).onClick();
        tuvo::test::pumpMessages();
    }
    EditorFixture again (tuvo::test::optionsFor (false));
    again.tick (3);
    EXPECT_EQ (A::onboarding (again.ed()), nullptr);
}

TEST (OnboardingPanel, StepsAreEvenlySpacedAndFitThePanel)
{
    const juce::StringArray steps { "Short.", juce::String::repeatedString ("A long step. ", 20), "Short.", "Short." };
    const auto tops = tuvo::ui::stepPositions (steps, 392);

    ASSERT_EQ (tops.size(), 4u);
    EXPECT_EQ (tops[0], 64);
    // After a one-line step, its number's square (20) and the gap (10); a long step
    // pushes the next down by its text, with the same gap below it.
    EXPECT_EQ (tops[1] - tops[0], 30);
    EXPECT_GE (tops[2] - tops[1], 2 + 3 * 12 + 10) << "three lines of 12 px text, then the gap";
    EXPECT_EQ (tops[3] - tops[2], 30);

    // At the panel's width every real step starts below the one before, and the last
    // ends above the panel's bottom margin.
    for (auto daw : { Daw::abletonLive, Daw::logicPro })
    {
        const auto real = tuvo::ui::setupSteps (daw);
        const auto realTops = tuvo::ui::stepPositions (real, 680 - 288);
        for (size_t i = 1; i < realTops.size(); ++i)
            EXPECT_GE (realTops[i] - realTops[i - 1], 30);
        EXPECT_LE (tuvo::ui::stepsBottom (real, 680 - 288), 240 - 16);
    }
}

TEST (OnboardingPanel, TheGuidesButtonOpensTheSelectedChapter)
{
    tuvo::test::ScopedHome home;
    tuvo::test::FakeProgram browser (home, "xdg-open");

    OpenGuide open (std::nullopt, 1);
    A::guidesButton (open.panel()).onClick();
    EXPECT_EQ (browser.arguments(), juce::StringArray ("https://site.example/pages/setup#logic"));

    browser.log.deleteFile();
    open.panel().selectDaw (Daw::abletonLive);
    A::guidesButton (open.panel()).onClick();
    EXPECT_EQ (browser.arguments(), juce::StringArray ("https://site.example/pages/setup#ableton"));
}
} // namespace
