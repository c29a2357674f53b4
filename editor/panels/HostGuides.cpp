/*
 * Turns the Daw values into what the setup guide shows: which hosts this platform offers, each
 * one's display name, its chapter anchor and its four steps. detectHost turns JUCE's host type,
 * and off macOS the host program's file name for hosts JUCE does not name, into a Daw and a name
 * to show. JUCE_MAC picks each platform's hosts at compile time, and every Daw detectHost returns
 * on a platform is one guidedHosts offers there.
 */
#include "HostGuides.h"

namespace tuvo::ui
{
juce::Array<Daw> guidedHosts()
{
#if JUCE_MAC
    // The order here is the order they are offered in.
    return { Daw::abletonLive, Daw::logicPro };
#else
    return { Daw::ardour, Daw::reaper, Daw::bitwig, Daw::carla, Daw::anyHost };
#endif
}

juce::String hostName (Daw daw)
{
    switch (daw)
    {
        case Daw::abletonLive: return "Ableton Live";
        case Daw::logicPro: return "Logic Pro";
        case Daw::ardour: return "Ardour";
        case Daw::reaper: return "Reaper";
        case Daw::bitwig: return "Bitwig Studio";
        case Daw::carla: return "Carla";
        case Daw::anyHost: return "Any LV2/VST3 host";
    }
    // Reached only by a value that matches no enumerator, such as an integer read back from
    // storage; it gives an empty name.
    return {};
}

juce::String guideAnchor (Daw daw)
{
    switch (daw)
    {
        case Daw::abletonLive: return "ableton";
        case Daw::logicPro: return "logic";
        case Daw::ardour: return "ardour";
        case Daw::reaper: return "reaper";
        case Daw::bitwig: return "bitwig";
        case Daw::carla: return "carla";
        case Daw::anyHost: return "any-host";
    }
    // A value that matches no enumerator points at the guide's general chapter.
    return "before-you-start";
}

juce::StringArray setupSteps (Daw daw)
{
    // The shared last step of the Ardour, Reaper, Bitwig, Carla and generic guides.
    const juce::String play = "Raise Dry/Wet and play. The MIDI light goes lime as messages arrive, and the voice cards "
                              "light up as intervals change.";

    switch (daw)
    {
        case Daw::logicPro:
            return { "Create a Software Instrument track. In its Instrument slot choose AU MIDI-controlled Effects, then Tuvo, "
                     "then Chordwell. It is a MIDI-controlled effect, so it lives here rather than in an Audio FX slot.",
                     "In the plugin window's header, set Side Chain to your mic input only (for example Input 1), not an audio track.",
                     "Select or record-arm the instrument track so your Tapgrid's MIDI goes to it.",
                     "Play. The MIDI light goes lime as messages arrive." };

        case Daw::abletonLive:
            return { "Put Chordwell on the audio track you want to harmonise (the one with your mic or instrument input).",
                     "Add a MIDI track. Set MIDI From to your Tapgrid or controller, and MIDI To to that audio track. "
                     "In the box below it, pick Chordwell.",
                     "Set the MIDI track's Monitor to In and record-arm it, so the MIDI reaches the plugin.",
                     "Play. The MIDI light goes lime as messages arrive, and the voice cards light up as intervals change." };

        case Daw::ardour:
            return { "In the Mixer, double-click the processor box of the mono audio track with your mic or instrument and "
                     "add Chordwell (LV2 or VST3).",
                     "An audio track has no MIDI input: right-click Chordwell, choose Pin Connections and add a MIDI "
                     "side-chain input.",
                     "In the routing grid that opens, connect your MIDI controller (or a MIDI track's output) to it.",
                     play };

        case Daw::reaper:
            return { "Insert Chordwell (VST3) on the track with your mic or instrument, record-armed with monitoring on.",
                     "Add a second track with your MIDI controller as its record input, armed with monitoring on.",
                     "Route that track to the Chordwell track: a send with MIDI from all channels and no audio.",
                     play };

        case Daw::bitwig:
            return { "Put Chordwell on the audio track with your mic or instrument input, and monitor the track.",
                     "In front of Chordwell on that track, add a Note Receiver and set its source to your MIDI controller.",
                     "Leave the Note Receiver's mix off, so only the notes and CCs reach Chordwell.",
                     play };

        case Daw::carla:
            return { "Add Chordwell (LV2 or VST3) in Carla's rack.",
                     "In the Patchbay, connect your audio input (system capture) to Chordwell's input and its outputs to "
                     "system playback.",
                     "Connect your MIDI controller's output to Chordwell's events input.",
                     play };

        case Daw::anyHost:
            // anyHost leaves the switch and takes the generic steps below, as does any unnamed
            // value.
            break;
    }

    return { "Insert Chordwell (LV2 or VST3) on a mono audio track or bus that carries your mic or instrument.",
             "Route your MIDI controller, or a MIDI track, to Chordwell's MIDI input (hosts call it a side-chain, a send "
             "or a note input).",
             "Monitor the track, so that what you play reaches Chordwell as you play it.",
             play };
}

DetectedHost detectHost (juce::PluginHostType::HostType hostType, const juce::String& hostPath)
{
    using H = juce::PluginHostType;

#if JUCE_MAC
    // Each listed Live version, and the generic one, gets the one Live guide.
    for (auto live : { H::AbletonLive6, H::AbletonLive7, H::AbletonLive8, H::AbletonLive9, H::AbletonLive10,
                       H::AbletonLive11, H::AbletonLiveGeneric })
        if (hostType == live)
            return { Daw::abletonLive, "Ableton Live" };

    if (hostType == H::AppleLogic)
        return { Daw::logicPro, "Logic Pro" };

    // On macOS the path is not used.
    juce::ignoreUnused (hostPath);
    // An empty result: no Daw and an empty name.
    return {};
#else
    // Renoise and the Tracktion types have no guide of their own, so they get the generic one
    // under their own name.
    const struct
    {
        H::HostType type;
        Daw daw;
        const char* name;
    } named[] = { { H::Ardour, Daw::ardour, "Ardour" },
                  { H::Reaper, Daw::reaper, "Reaper" },
                  { H::BitwigStudio, Daw::bitwig, "Bitwig Studio" },
                  { H::Renoise, Daw::anyHost, "Renoise" },
                  { H::Tracktion3, Daw::anyHost, "Tracktion Waveform" },
                  { H::TracktionGeneric, Daw::anyHost, "Tracktion Waveform" },
                  { H::TracktionWaveform, Daw::anyHost, "Tracktion Waveform" } };

    for (const auto& host : named)
        if (host.type == hostType)
            return { host.daw, host.name };

    // Hosts JUCE does not name tell themselves by their program's name.
    const auto program = juce::File (hostPath).getFileName().toLowerCase();
    if (program.startsWith ("carla"))
        return { Daw::carla, "Carla" };
    if (program.startsWith ("qtractor"))
        return { Daw::anyHost, "Qtractor" };

    // Anything else comes back unknown.
    return {};
#endif
}
} // namespace tuvo::ui
