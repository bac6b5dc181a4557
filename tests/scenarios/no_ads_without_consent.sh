#!/usr/bin/env bash
# After Decline no ad network is asked for anything, in any scene: every move that would show an
# interstitial, banner or rewarded ad runs its timeline without a single request.
set -u
bin="$1"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cat > "$tmp/s.txt" <<'SCRIPT'
at 0.1 adnet 1 load_s=0.2 fill=1
at 0.1 adnet 2 load_s=0.2 init_s=0.1 fill=1
at 3.5 press declineButton
at 4.0 press vehiclesButton     # banner at 0 s, interstitial at 1.5 s
at 8.0 press selectButton       # level selection
at 9.0 press level1             # banner, interstitial, GamePlay at 13.0
at 14.0 call GamePlayManager.pauseGame
at 14.5 call GamePlayManager.resumeGame
at 15.0 call GamePlayManager.GameOver
at 15.5 press skipButton        # the rewarded skip
at 16.0 press failMenuButton    # banner, interstitial, main menu at 19.0
SCRIPT
out=$("$bin" --headless --seconds 20 --trace - --data-dir "$tmp/d" --script "$tmp/s.txt") || fail "run failed"
echo "$out" | grep -q '"kind":"scene","name":"GamePlay"' || fail "never reached GamePlay"
echo "$out" | grep -q '"t":19.0.*"kind":"scene","name":"MainMenu"' || fail "never came back to the main menu"
echo "$out" | grep -q '"kind":"ad","op":"showFailureInterstitial"' || fail "no failure interstitial moment"
echo "$out" | grep -q '"kind":"ad","op":"ShowRewardedAd"' || fail "no rewarded request"
echo "$out" | grep -q '"kind":"ad","op":"initializeSDK"' && fail "the ad networks were started without consent"
requests=$(echo "$out" | grep '"kind":"adnet"')
[ -z "$requests" ] || fail "an ad network was asked without consent: $(echo "$requests" | head -3)"
echo "ok"
