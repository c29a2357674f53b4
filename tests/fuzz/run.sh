#!/usr/bin/env bash
# Runs every fuzz target for a bounded time from its committed seeds.
# Usage: run.sh FOLDER_OF_FUZZ_BINARIES SECONDS_PER_TARGET
# Any crash, leak, sanitizer report or input slower than 10 s fails the run; the input
# that did it is printed (as hex) and kept in the work folder named at the end.
set -euo pipefail

binaries=$(cd "$1" && pwd)
seconds=$2
seeds=$(cd "$(dirname "$0")/corpus" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/chordwell-fuzz.XXXXXX")
failed=()

for target in mapping_text plugin_state wav_reader midi_reader settings_check update_text; do
    corpus="$work/$target"
    mkdir -p "$corpus" "$work/crashes-$target"
    echo "== fuzz_$target for ${seconds} s"
    # New inputs go to the work folder; the committed seeds are only read.
    if ! "$binaries/fuzz_$target" "$corpus" "$seeds/$target" \
            -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
            -print_final_stats=1 -artifact_prefix="$work/crashes-$target/" > "$work/$target.log" 2>&1; then
        failed+=("$target")
        tail -n 60 "$work/$target.log"
        for artifact in "$work/crashes-$target"/*; do
            [ -f "$artifact" ] && { echo "-- $artifact"; head -c 2048 "$artifact" | od -A d -t x1 | head -n 40; }
        done
    else
        grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$work/$target.log" | tr '\n' ' '
        echo
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "FAILED: ${failed[*]} (inputs kept in $work)"
    exit 1
fi

rm -rf "$work"
echo "All fuzz targets ran clean."
