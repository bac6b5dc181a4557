#!/usr/bin/env bash
# Takes the README's screenshots with the headless game (the same pixels a window shows):
#   docs/screenshots/take.sh [path/to/throttle]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bin="${1:-$here/../../build/release/app/throttle}"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT

# shot NAME TIME SCRIPT ARGS...: a fresh run whose scenario is SCRIPT (one action a line).
shot() {
  local name="$1" time="$2" script="$3"; shift 3
  printf '%b' "$script" > "$tmp/$name.txt"
  "$bin" --headless --seed 1 --seconds "$(awk -v t="$time" 'BEGIN { print t + 0.1 }')" --data-dir "$tmp/$name" \
    --script "$tmp/$name.txt" --screenshot "$time:$here/$name.png" "$@" >/dev/null
  echo "$name.png"
}

shot main_menu 1.5 'at 0.3 press acceptButton\nat 0.5 press closeButton\nat 0.7 press closeButton\n' \
  --scene MainMenu
shot options_controls 1.5 'at 0.3 press acceptButton\nat 0.5 press closeButton\nat 0.7 press closeButton\nat 0.8 press optionsButton\nat 0.9 press tabControls\nat 1.0 press brakeKey\n' \
  --scene MainMenu
shot options_graphics 3.0 'at 0.3 press tutorialOkButton\nat 1.0 press pauseButton\nat 2.0 press pauseOptionsButton\nat 2.2 press tabGraphics\nat 2.4 press qualityDown\n' \
  --level 6 --rider 2
shot rider_selection 1.5 'at 0.5 press closeButton\nat 0.7 press closeButton\nat 0.9 call CharacterSelection.nextCar\n' \
  --scene CharacterSelection
shot level_selection 1.0 '' --scene LevelSelection
shot story 4.6 '' --level 2 --rider 3
shot countdown 2.6 '' --level 7 --rider 8
shot race 22 'at 0.3 press tutorialOkButton\nat 5.1 autopilot on\n' --level 7 --rider 8
shot race_complete 121 'at 0.3 press tutorialOkButton\n' --level 7 --rider 8 --autopilot
shot race_failed 131 'at 0.3 press tutorialOkButton\nat 125 warp tag:lap\nat 125.5 warp tag:mid\nat 126 warp tag:lap\nat 126.5 warp start\n' \
  --level 7 --rider 8
shot ride_traffic 3.6 'at 0.3 press tutorialOkButton\nat 0.3 drive 1 0\n' --level 8 --rider 6
shot crash 4 'at 0.3 press tutorialOkButton\nat 0.3 warp name:CheckPnt_0\nat 0.4 drive 1 0.06\n' --level 10 --rider 2

# The ad stand-ins, consent given in the same run: the main menu with its banner; the rider
# selection's Select (loading screen, medium rectangle, banner); the vehicles move's interstitial
# once its countdown has run out (ads stay up in these runs until closed).
ads='at 0.1 adnet 1 show_s=60\nat 0.3 press acceptButton\nat 0.5 press closeButton\nat 0.7 press closeButton\n'
shot ad_banner_main_menu 3.0 "$ads" --scene MainMenu
shot ad_mrec_rider_selection 4.0 "${ads}at 2.5 press playButton\nat 2.8 press closeButton\nat 3.0 press closeButton\nat 3.2 press selectBtn\n" \
  --scene MainMenu
shot ad_interstitial 7.3 "${ads}at 2.5 press vehiclesButton\n" --scene MainMenu
