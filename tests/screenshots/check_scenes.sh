#!/usr/bin/env bash
# Renders the main menu, the garage and the ride in a real window under Xvfb (Mesa llvmpipe) and checks that
# the pictures show what a player would see. The pictures stay in OUT_DIR for a person to look at.
set -euo pipefail
bin=$1
checker=$2
out=$3
mkdir -p "$out"
# The desktop's system libraries (D-Bus, X11, Mesa) keep allocations to the end of the process,
# some in libraries unloaded before the leak check; the game's own leaks are checked headless.
export ASAN_OPTIONS=detect_leaks=0
export ALSOFT_DRIVERS=null
run() {  # scene, seconds, picture
  local data
  data=$(mktemp -d)
  printf 'store AgedSaved int 1\nwait %s\n' "$(( $2 + 1 ))" > "$data/shot.tts"
  xvfb-run -a -s "-screen 0 1280x720x24" "$bin" --data-dir "$data" --ad-consent not-required \
    --scene "$1" --script "$data/shot.tts" --screenshot "$out/$3" --at "$2"
  rm -rf "$data"
}
run Menu 2 menu.png
run Selection 1 garage.png
run GamePlay 3 ride.png
echo "pictures: $out/menu.png $out/garage.png $out/ride.png"
status=0
"$checker" "$out/menu.png" --text 0.04,0.07,0.50,0.20 --text 0.04,0.40,0.38,0.56 || status=1
# The garage: the page's title, the bars' labels and the select button over the showroom.
"$checker" "$out/garage.png" --text 0.30,0.0,0.70,0.11 --text 0.02,0.15,0.14,0.35 --text 0.74,0.83,0.96,0.93 || status=1
# The ride: sky between the buildings above the street, the road on both sides of the bike, and
# the distance read-out of the heads-up display.
"$checker" "$out/ride.png" --sky 0.46,0.0,0.52,0.02 --ground 0.20,0.60,0.38,0.74 --ground 0.62,0.56,0.80,0.74 \
  --text 0.0,0.0,0.35,0.16 || status=1
exit $status
