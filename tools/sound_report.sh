#!/usr/bin/env bash
# Prints, for each WAV file given (or every clip under assets/Audio), what a phone speaker makes of it: the
# length, the peak and RMS levels, the share of the energy in four bands, and the RMS after a 400 Hz
# high-pass (roughly what a phone's small speaker still plays) with the loss it costs.
#
#   tools/sound_report.sh [FILE.wav ...]
#
# The shares come from long band filters (sox's sinc with 32767 taps, steep even at 150 Hz), so they add
# up to about 100 %. Needs sox.
set -euo pipefail

command -v sox >/dev/null || { echo "sound_report.sh: sox is needed" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -eq 0 ]; then
  mapfile -t files < <(find "$root/assets/Audio" -name '*.wav' | sort)
else
  files=("$@")
fi

# RMS level in dB of the file through the given sox effects ("-inf" for silence).
rms() {
  local file=$1
  shift
  sox "$file" -n "$@" stats 2>&1 | awk '/^RMS lev dB/ {print $4}'
}
peak() { sox "$1" -n stats 2>&1 | awk '/^Pk lev dB/ {print $4}'; }

printf '%-22s %6s %6s %6s %6s %6s %7s %6s %7s %6s\n' clip 'len s' 'peak' 'RMS' '<150' '150-300' \
  '300-4k' '>4k' 'RMS400' 'loss'
for f in "${files[@]}"; do
  len=$(soxi -D "$f")
  all=$(rms "$f")
  low=$(rms "$f" sinc -n 32767 -150)
  mid=$(rms "$f" sinc -n 32767 150-300)
  band=$(rms "$f" sinc -n 32767 300-4000)
  high=$(rms "$f" sinc -n 32767 4000)
  hp=$(rms "$f" highpass 400)
  awk -v n="$(basename "$f" .wav)" -v len="$len" -v pk="$(peak "$f")" -v all="$all" -v low="$low" \
    -v mid="$mid" -v band="$band" -v high="$high" -v hp="$hp" 'function share(x) {
      return (x == "-inf" || all == "-inf") ? 0 : 100 * 10 ^ ((x - all) / 10) }
    BEGIN { printf "%-22s %6.2f %6.1f %6.1f %5.0f%% %6.0f%% %6.0f%% %5.0f%% %7.1f %6.1f\n", n, len, pk, all,
      share(low), share(mid), share(band), share(high), hp, all - hp }'
done
