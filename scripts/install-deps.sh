#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Chordwell need
# (with --bench, also those of the benchmark; with --fuzz, those of the fuzz targets;
# with --format, clang-format).
# Idempotent: prints what it installs and does nothing when everything is present.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  juce-modules-source libjack-jackd2-dev libsndfile1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  jackd2 lilv-utils jalv xvfb xdotool x11-utils imagemagick python3 python3-xlib python3-jack-client python3-numpy
  dpkg-dev lintian desktop-file-utils openssl iproute2
  ardour
)

# Benchmark-only libraries and tools, compared side by side with Chordwell by `make bench`;
# clang with its sanitizer and libFuzzer runtimes for `make test-fuzz`.
case "${1:-}" in
  --bench) packages+=(libsoundtouch-dev librubberband-dev soundstretch valgrind aubio-tools fluidsynth fluid-soundfont-gm flite
                      praat sptk sox libsox-fmt-base lmms-common sonic-pi-samples) ;;
  --fuzz) packages+=(clang libclang-rt-14-dev) ;;
  --format) packages+=(clang-format-14) ;;
esac

# One query for all of them: a call when everything is there costs a few milliseconds.
# (dpkg-query fails when it has never heard of a package, as on a fresh machine: what
# it did list still counts.)
installed=" $({ dpkg-query -W -f='${Package}:${Status}\n' "${packages[@]}" 2>/dev/null || true; } \
              | sed -n 's/^\([^:]*\):install ok installed$/\1/p' | tr '\n' ' ')"
missing=()
for p in "${packages[@]}"; do
  if [[ "$installed" != *" $p "* ]]; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
