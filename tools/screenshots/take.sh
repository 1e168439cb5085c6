#!/usr/bin/env bash
# Renders the README's pictures into docs/screenshots with the game's own
# offscreen renderer: ./tools/screenshots/take.sh (after a build).
set -euo pipefail
cd "$(dirname "$0")/../.."
mkdir -p docs/screenshots
bin=build/taiga-haul
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
shot() {  # scene script [frames]
    "$bin" --scene "$1" --script "tools/screenshots/$2" --screenshot "$tmp/last.png" --frames "${3:-4000}" \
        --data-dir "$tmp/data" --config-dir "$tmp/config" >/dev/null 2>&1
}
shot menu menu.txt
shot menu freeride.txt
shot menu win.txt
shot menu mission1.txt
shot menu stations.txt
shot menu rescue.txt
shot menu winch.txt
shot menu map.txt
shot menu traffic.txt
shot menu pedestrians.txt
shot menu harvester_grab.txt 5200
shot menu daynight.txt
shot menu tracks_mud.txt
shot menu tracks_snow.txt
shot menu tow.txt
shot menu yard.txt
ls -1 docs/screenshots
