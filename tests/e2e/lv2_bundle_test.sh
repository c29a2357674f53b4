#!/usr/bin/env bash
# The LV2 bundle as a lilv host sees it: found under its URI, mono in, mono out,
# a MIDI (atom) input and a latency port; its fifteen parameters (LV2 patch properties)
# with their ranges and defaults; the factory presets; the maker as addresses.
# Usage: lv2_bundle_test.sh PATH_TO_LV2_FOLDER
set -euo pipefail

lv2_dir=$(cd "$1" && pwd)
uri="urn:tuvo:chordwell"
fail() { echo "FAIL: $*" >&2; exit 1; }

LV2_PATH="$lv2_dir" lv2ls | grep -qx "$uri" || fail "lv2ls does not list $uri"
grep -q "<$uri>" "$lv2_dir/Chordwell.lv2/manifest.ttl" || fail "manifest.ttl does not name $uri"

info=$(LV2_PATH="$lv2_dir" lv2info "$uri")
symbols=$(echo "$info" | awk '/Symbol:/ { print $2 }' | tr '\n' ' ')
[ "$symbols" = "audio_in_1 audio_out_1 in out latency freeWheeling enabled " ] || fail "unexpected ports: $symbols"
echo "$info" | grep -q 'Name: *Chordwell' || fail "plug-in name is not Chordwell"
# Each parameter: its label, minimum, maximum and default.
/usr/bin/python3 - "$lv2_dir/Chordwell.lv2/dsp.ttl" <<'PY' || fail "dsp.ttl parameters differ"
import re, sys
text = open(sys.argv[1]).read()
found = {}
for block in re.findall(r"plug:(\w+)\n\ta lv2:Parameter ;(.*?)\.\n\n", text, re.S):
    name, body = block
    field = lambda key: float(re.search(key + r" (-?[\d.]+)", body).group(1))
    found[name] = (re.search(r'rdfs:label "([^"]*)"', body).group(1), field("lv2:minimum"), field("lv2:maximum"),
                   field("lv2:default"))
expected = {"DRYWET": ("Dry/Wet", 0, 100, 0), "INPUT_GAIN": ("Input Volume", -24, 12, 0),
            "OUTPUT_GAIN": ("Output Volume", -24, 12, 0), "HEAR_ME": ("Hear My Instrument", 0, 1, 0),
            "HARMONY_MODE": ("Harmony Mode", 0, 1, 0), "KEY": ("Key", 0, 11, 0), "SCALE": ("Scale", 0, 6, 0)}
for voice in "ABCD":
    expected["INTERVAL_" + voice] = ("Voice %s Interval" % voice, -24, 24, 0)
    expected["MUTE_" + voice] = ("Mute Voice %s" % voice, 0, 1, 1)
if found != expected:
    print("found:", found, file=sys.stderr)
    sys.exit(1)

# A choice's names, as a host lists them, each with the value the plug-in takes for it.
def points(name):
    body = re.search(r"plug:" + name + r"\n\ta lv2:Parameter ;(.*?) \.\n", text, re.S).group(1)
    return re.findall(r'rdfs:label "([^"]*)" ;\s*rdf:value (-?[\d.]+) ;', body)
choices = {"HARMONY_MODE": ["Intervals", "Scale"],
           "KEY": ["C", "Db", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"],
           "SCALE": ["Major", "Natural Minor", "Harmonic Minor", "Dorian", "Mixolydian", "Major Pentatonic",
                     "Minor Pentatonic"]}
for name, labels in choices.items():
    if points(name) != [(label, str(i)) for i, label in enumerate(labels)]:
        print(name, "scale points:", points(name), file=sys.stderr)
        sys.exit(1)
PY

# The factory presets, by name, as lilv lists them.
presets=$(echo "$info" | awk '/^\tPresets:/ { on = 1; next } on && /^\t +[^ ]/ { sub(/^\t +/, ""); print; next } { on = 0 }')
expected="Default
Fifth and octave
Full major
Major triad
Minor triad
Octave down
Octave up
Power chord
Thirds around"
[ "$(echo "$presets" | sort)" = "$expected" ] || fail "presets: $presets"
grep -q '<urn:tuvo:chordwell:preset2>' "$lv2_dir/Chordwell.lv2/manifest.ttl" || fail "no preset URI urn:tuvo:chordwell:preset2"

# The maker: a web address and an e-mail address, not files inside the bundle.
echo "$info" | grep -q 'Author Email: *mailto:support@tuvo.audio$' || fail "author e-mail: $(echo "$info" | grep 'Author')"
echo "$info" | grep -q 'Author Homepage: *https://tuvo.audio$' || fail "author homepage: $(echo "$info" | grep 'Author')"

echo "LV2 bundle OK: $symbols; 15 parameters; 9 presets"
