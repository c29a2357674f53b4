// The editor's message-thread cost: painting the whole window, one status tick with the
// meters, a voice meter and the MIDI chip moving, followed by painting just what that
// tick asked to repaint (as the window would on the next frame), and opening Maps on a
// very long list.

#include "EditorBenchmark.h"

#include "editor/Layout.h"
#include "tests/editor/EditorControls.h"
#include "tests/support/MessagePump.h"

namespace
{
using Controls = tuvo::test::EditorControls;
using tuvo::test::inWindow;

struct EditorUnderTest
{
    EditorUnderTest()
    {
        auto* p = processor.apvts.getParameter ("INTERVAL_B");
        p->setValueNotifyingHost (p->convertTo0to1 (7.0f));
        p = processor.apvts.getParameter ("MUTE_B");
        p->setValueNotifyingHost (0.0f);
        processor.prepareToPlay (48000.0, 128);
        editor = std::make_unique<ChordwellPluginAudioProcessorEditor> (processor, environment());
    }

    static tuvo::ui::EditorEnvironment environment()
    {
        tuvo::ui::EditorEnvironment e;
        e.standalone = true;
        return e;
    }

    ChordwellPluginAudioProcessor processor { juce::File {}, juce::File {}, { "http://127.0.0.1:9", {}, "1.4.1", {}, {} } };
    std::unique_ptr<ChordwellPluginAudioProcessorEditor> editor;
};

void fullPaint (benchmark::State& state)
{
    EditorUnderTest e;
    Controls::tick (*e.editor);
    juce::Image image (juce::Image::RGB, tuvo::ui::layout::editorWidth, tuvo::ui::layout::editorHeight, true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        e.editor->paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
}

void idleTick (benchmark::State& state)
{
    EditorUnderTest e;
    Controls::tick (*e.editor, 100);

    for (auto _ : state)
        Controls::tick (*e.editor);
}

void movingTick (benchmark::State& state)
{
    EditorUnderTest e;
    auto& status = e.processor.getStatus();
    auto& editor = *e.editor;
    juce::Image image (juce::Image::RGB, tuvo::ui::layout::editorWidth, tuvo::ui::layout::editorHeight, true);
    const auto chip = tuvo::ui::layout::chip (editor.getWidth(), true, 0);
    int n = 0;

    for (auto _ : state)
    {
        // A loud, moving signal and a MIDI message every tick.
        const float level = 0.2f + 0.6f * (float) (n % 7) / 7.0f;
        status.inputLevel = level;
        status.outputLevel = level * 0.9f;
        status.voiceLevels[1] = level * 0.5f;
        status.lastMidiCc = 12;
        status.lastMidiChannel = 1;
        status.lastMidiValue = 60 + n % 20;
        status.midiActivity = true;
        ++n;

        Controls::tick (editor);

        // What that tick repaints: the MIDI chip, the two meters and card B's meter.
        juce::Graphics g (image);
        for (auto area : { chip, inWindow (editor, Controls::inputMeter (editor)), inWindow (editor, Controls::outputMeter (editor)),
                           inWindow (editor, Controls::cardMeter (Controls::card (editor, 1))) })
        {
            juce::Graphics::ScopedSaveState save (g);
            g.reduceClipRegion (area);
            editor.paintEntireComponent (g, false);
        }
        benchmark::DoNotOptimize (image.getPixelAt (30, 100));
    }
}
/** Opening Maps on the longest list a player is likely to have made by hand: 389,413
    mappings (every trigger about 95 times), and closing it again. */
void openLongMaps (benchmark::State& state)
{
    EditorUnderTest e;
    std::string text = "TUVOMAP v1\n";
    for (int i = 0; i < 389413; ++i)
        text += "note " + std::to_string (1 + (i / 128) % 16) + " " + std::to_string (i % 128) + " 4 7 0 0 0 0 1 1\n";
    e.processor.getLearnEngine().deserialize (text);

    for (auto _ : state)
    {
        // Maps opens the panel at once; a second click closes it once the click is over.
        auto& maps = Controls::mapsButton (*e.editor);
        maps.onClick();
        benchmark::DoNotOptimize (Controls::mappings (*e.editor));
        maps.onClick();
        tuvo::test::pumpMessages();
    }
}
} // namespace

void registerEditorBenchmarks()
{
    benchmark::RegisterBenchmark ("editor/full_paint", fullPaint)->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("editor/idle_tick", idleTick)->Unit (benchmark::kMicrosecond);
    benchmark::RegisterBenchmark ("editor/moving_meter_tick", movingTick)->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("editor/open_maps_389413", openLongMaps)->Unit (benchmark::kMillisecond);
}
