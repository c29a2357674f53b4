#!/usr/bin/env bash
# The LV2 bundle as a lilv host sees it: found under its URI, mono in, mono out,
# a MIDI (atom) input and a latency port.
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
echo "LV2 bundle OK: $symbols"
