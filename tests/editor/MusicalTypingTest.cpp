/*
 * Checks that the editor plays notes from the computer keyboard, on channel 1 at velocity 102. It
 * also checks that octave keys shift the notes, and that held notes are released when typing is
 * switched off, the editor goes, the octave changes or the keyboard is lost. Key events go through
 * the fixture; played() returns the typed notes that followed the previous call. Further cases
 * cover text-field focus, the command key, Escape's order of disarming then closing panels, and
 * learning a chord from a typed key.
 */
#include "EditorFixture.h"

#include "editor/theme/Theme.h"
#include "engine/Parameters.h"

#include <gtest/gtest.h>

namespace
{
namespace colour = tuvo::theme::colour;
using tuvo::test::EditorFixture;
using A = tuvo::test::EditorControls;

struct Note
{
    bool on;
    int number;
    int velocity;
    // Equality covers all three fields, so a velocity mismatch fails too.
    bool operator== (const Note& o) const { return on == o.on && number == o.number && velocity == o.velocity; }
};

// Prints notes in failure messages as "on 60 vel 102".
std::ostream& operator<< (std::ostream& os, const Note& n)
{
    return os << (n.on ? "on " : "off ") << n.number << " vel " << n.velocity;
}

// Each call returns only the notes since the previous call, so a bare call discards what came
// before. It also fails the test if any note was not on channel 1.
std::vector<Note> played (EditorFixture& f)
{
    std::vector<Note> notes;
    for (const auto& m : f.typedNotes())
    {
        EXPECT_EQ (m.getChannel(), 1);
        notes.push_back ({ m.isNoteOn(), m.getNoteNumber(), (int) m.getVelocity() });
    }
    return notes;
}

EditorFixture typingEditor()
{
    tuvo::test::EditorOptions options;
    // Starts the editor with typing on, so the test needs no click on the Keys button first.
    options.typing = true;
    return EditorFixture (options);
}

TEST (MusicalTyping, KeysPlayNotesOnChannelOne)
{
    auto f = typingEditor();
    ASSERT_TRUE (A::typingEnabled (f.ed()));

    f.key ('a', true);
    f.key ('a', false);
    // At the starting octave 4, A plays 60 and its release is a note-off with velocity 0.
    EXPECT_EQ (played (f), (std::vector<Note> { { true, 60, 102 }, { false, 60, 0 } }));

    // A chord, then releasing only its third.
    f.key ('a', true);
    f.key ('d', true);
    f.key ('g', true);
    f.key ('d', false);
    EXPECT_EQ (played (f), (std::vector<Note> { { true, 60, 102 }, { true, 64, 102 }, { true, 67, 102 }, { false, 64, 0 } }));

    // A repeated key-down of a held key plays nothing new.
    f.ed().keyStateChanged (true);
    EXPECT_TRUE (played (f).empty());

    // The top keys: K is C5, L is D5.
    f.key ('k', true);
    f.key ('l', true);
    EXPECT_EQ (played (f), (std::vector<Note> { { true, 72, 102 }, { true, 74, 102 } }));
}

TEST (MusicalTyping, OctaveKeys)
{
    auto f = typingEditor();
    auto& e = f.ed();
    const auto press = [&] (char c) { return e.keyPressed (juce::KeyPress (c, {}, (juce::juce_wchar) c)); };

    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (press ('x'));
    // Four presses of X raise the octave from 4 to 8, the top.
    EXPECT_EQ (A::typingOctave (e), 8);
    // At the limit X is still consumed, though the octave stays at 8.
    EXPECT_TRUE (press ('x')); // consumed at the limit
    EXPECT_EQ (A::typingOctave (e), 8);

    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE (press ('z'));
    // Nine presses of Z go from 8 down to 0, the last one hitting the floor; A then plays 12, so
    // each octave moves notes by 12.
    EXPECT_EQ (A::typingOctave (e), 0);
    f.key ('a', true);
    EXPECT_EQ (played (f), (std::vector<Note> { { true, 12, 102 } }));

    // Changing the octave releases the held note; the key sounds again, an octave up, at
    // the next key event while it is held.
    EXPECT_TRUE (press ('x'));
    EXPECT_EQ (played (f), (std::vector<Note> { { false, 12, 0 } }));
    // The next key event plays the held A again at octave 1, as note 24.
    f.ed().keyStateChanged (false); // X released
    EXPECT_EQ (played (f), (std::vector<Note> { { true, 24, 102 } }));

    // Note keys are consumed so they trigger nothing else; other keys pass.
    EXPECT_TRUE (press ('a'));
    // Q is not a note or octave key, and a Ctrl-modified X is passed on too.
    EXPECT_FALSE (press ('q'));
    EXPECT_FALSE (e.keyPressed (juce::KeyPress ('x', juce::ModifierKeys::ctrlModifier, 'x')));
}

TEST (MusicalTyping, NotesStopWhenTypingStopsOrTheEditorCloses)
{
    auto f = typingEditor();
    f.key ('a', true);
    f.key ('e', true);
    played (f);

    A::keysButton (f.ed()).onClick(); // Keys off
    // Switching Keys off releases every held note: A (60) and E (63).
    EXPECT_EQ (played (f), (std::vector<Note> { { false, 60, 0 }, { false, 63, 0 } }));
    // The notes are already released, so the fixture's held keys are cleared to match.
    f.keysDown.clear();
    EXPECT_FALSE (A::typingEnabled (f.ed()));
    EXPECT_EQ (A::keysButton (f.ed()).findColour (juce::TextButton::buttonColourId), colour::card);
    // The off state is stored in the UI preferences as well.
    EXPECT_FALSE (tuvo::ui::openUiPrefs()->getBoolValue (tuvo::ui::prefs::musicalTyping, true));

    // Off: keys play nothing.
    f.key ('s', true);
    EXPECT_TRUE (played (f).empty());
    f.key ('s', false);

    A::keysButton (f.ed()).onClick(); // on again, remembered
    EXPECT_TRUE (tuvo::ui::openUiPrefs()->getBoolValue (tuvo::ui::prefs::musicalTyping, false));
    EXPECT_EQ (A::keysButton (f.ed()).findColour (juce::TextButton::buttonColourId), colour::lime);
    f.key ('j', true);
    played (f);
    // Destroying the editor releases the held J, note 71.
    f.editor.reset();
    EXPECT_EQ (played (f), (std::vector<Note> { { false, 71, 0 } }));
}

TEST (MusicalTyping, NoNotesWhileATextFieldHasFocusOrCommandIsHeld)
{
    auto f = typingEditor();

    // A text field inside the window, focused.
    juce::Component window;
    window.setSize (800, 600);
    window.addAndMakeVisible (f.ed());
    juce::TextEditor field;
    f.ed().addAndMakeVisible (field);
    field.setBounds (10, 10, 100, 20);
    window.addToDesktop (0);
    window.setVisible (true);
    field.grabKeyboardFocus();

    // The focus grab can fail on a system without a real window, so the checks run only if the
    // field took the focus.
    if (juce::Component::getCurrentlyFocusedComponent() == &field)
    {
        f.key ('a', true);
        EXPECT_TRUE (played (f).empty());
        // With a text field focused, X is left to the field and the octave stays at 4.
        EXPECT_FALSE (f.ed().keyPressed (juce::KeyPress ('x', {}, 'x')));
        EXPECT_EQ (A::typingOctave (f.ed()), 4);
        f.key ('a', false);
    }
    else
    {
        ADD_FAILURE() << "the text field could not take the focus";
    }

    // Everything added to the window is removed, so nothing is left on the desktop for the checks
    // that follow.
    field.giveAwayKeyboardFocus();
    f.ed().removeChildComponent (&field);
    window.removeFromDesktop();
    window.removeChildComponent (&f.ed());

    // currentModifiers is global state, so it is saved and restored to keep the command key from
    // leaking into later steps.
    const auto previous = juce::ModifierKeys::currentModifiers;
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::commandModifier);
    f.key ('a', true);
    EXPECT_TRUE (played (f).empty());
    juce::ModifierKeys::currentModifiers = previous;
    f.key ('a', true);
    EXPECT_EQ (played (f), (std::vector<Note> { { true, 60, 102 } }));
}

TEST (MusicalTyping, EscapeDisarmsThenClosesEachPanelThenPasses)
{
    EditorFixture f;
    auto& e = f.ed();
    const juce::KeyPress escape (juce::KeyPress::escapeKey);

    f.processor().getLearnEngine().setArmed (true);
    A::mapsButton (e).onClick();

    // The first Escape only disarms learning; the mappings panel stays open.
    EXPECT_TRUE (e.keyPressed (escape));
    EXPECT_FALSE (f.processor().getLearnEngine().isArmed());
    EXPECT_TRUE (A::mappingsPanelOpen (e));

    EXPECT_TRUE (e.keyPressed (escape));
    // Closing a panel is deferred, so the message loop is pumped before checking.
    tuvo::test::pumpMessages();
    EXPECT_FALSE (A::mappingsPanelOpen (e));
    // With nothing left to undo, Escape is not consumed.
    EXPECT_FALSE (e.keyPressed (escape));

    // With a modifier it is not ours.
    f.processor().getLearnEngine().setArmed (true);
    // Shift with Escape is not consumed and leaves learning armed.
    EXPECT_FALSE (e.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE (f.processor().getLearnEngine().isArmed());
    f.processor().getLearnEngine().setArmed (false);

    // Every panel closes with it, the audio/MIDI panel too.
    A::setupButton (e).onClick();
    EXPECT_TRUE (e.keyPressed (escape));
    tuvo::test::pumpMessages();
    EXPECT_FALSE (A::audioMidiPanelOpen (e));
    EXPECT_EQ (A::setupButton (e).getButtonText(), "Audio & MIDI");
}

TEST (MusicalTyping, LosingTheKeyboardToAnotherWindowStopsHeldNotes)
{
    auto f = typingEditor();
    auto& e = f.ed();
    e.addToDesktop (0);
    e.setVisible (true);
    // The editor needs a real peer with keyboard focus for the focus-loss call below.
    e.grabKeyboardFocus();
    tuvo::test::pumpMessages();
    ASSERT_TRUE (e.hasKeyboardFocus (true));

    f.key ('a', true);
    EXPECT_EQ (played (f), (std::vector<Note> { { true, 60, 102 } }));

    // Another window takes the keyboard; the key comes up there, unseen here.
    e.getPeer()->handleFocusLoss();
    EXPECT_EQ (played (f), (std::vector<Note> { { false, 60, 0 } }));

    // Back in this window, the next press of that key plays again.
    f.keysDown.erase ('a');
    e.getPeer()->handleFocusGain();
    f.key ('a', true);
    EXPECT_EQ (played (f), (std::vector<Note> { { true, 60, 102 } }));

    e.removeFromDesktop();
}

TEST (MusicalTyping, ATypedKeyLearnsAndRecallsAChord)
{
    auto f = typingEditor();
    auto& learn = f.processor().getLearnEngine();

    // Sets a chord of A +4 and B +7, both unmuted, before arming learn.
    f.harness.set (tuvo::params::intervals[0], 4.0f);
    f.harness.set (tuvo::params::mutes[0], 0.0f);
    f.harness.set (tuvo::params::intervals[1], 7.0f);
    f.harness.set (tuvo::params::mutes[1], 0.0f);
    A::learnButton (f.ed()).onClick();

    f.key ('k', true);
    // Each run processes a block of 128 samples, so the processor sees the typed notes.
    f.harness.run (std::vector<float> (128, 0.0f));
    f.key ('k', false);
    f.harness.run (std::vector<float> (128, 0.0f));
    ASSERT_EQ (learn.getMappings().size(), 1u);
    // Pressing K (C5) is learned as a note trigger on channel 1, note 72, and learning is
    // disarmed.
    EXPECT_EQ (learn.getMappings()[0].trigger, (tuvo::MidiLearnEngine::Trigger { tuvo::MidiLearnEngine::Trigger::note, 1, 72 }));
    EXPECT_FALSE (learn.isArmed());

    // The intervals are zeroed so the recall below can only come from the mapping.
    f.harness.set (tuvo::params::intervals[0], 0.0f);
    f.harness.set (tuvo::params::intervals[1], 0.0f);
    f.key ('k', true);
    f.harness.run (std::vector<float> (128, 0.0f));
    EXPECT_EQ (f.harness.get (tuvo::params::intervals[0]), 4.0f);
    EXPECT_EQ (f.harness.get (tuvo::params::intervals[1]), 7.0f);
}
} // namespace
