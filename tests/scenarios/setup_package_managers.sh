#!/usr/bin/env bash
# The set-up scripts on other systems, without root and without touching this one: a PATH that
# holds only the tools the scripts use, and a fake package manager that records what it is asked.
# - dnf alone (no apt-get): the dnf line for the game's packages only, by their Fedora names; the
#   tests' set adds the test, X and server packages; nothing is asked when all is installed;
# - pacman alone: pacman -S --needed with the Arch names;
# - no package manager: ./run and ./test print the packages to install and how to build by hand,
#   and exit 2.
set -u
repo="$2"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

base="$tmp/base"
mkdir -p "$base"
for tool in bash sh awk mawk gawk grep tr id dirname cat env sort; do
  p=$(command -v $tool) && ln -sf "$p" "$base/$tool"
done
# Each sandbox: the base tools plus fakes; "installed" is the fake query's answer for everything.
sandbox() {  # NAME PM INSTALLED
  local dir="$tmp/$1"
  mkdir -p "$dir"
  cp -s "$base"/* "$dir"/
  printf '#!%s\nexec "$@"\n' "$(command -v bash)" >"$dir/sudo"
  case "$2" in
    dnf) printf '#!%s\necho "dnf $*" >>"%s/calls"\n' "$(command -v bash)" "$dir" >"$dir/dnf"
         printf '#!%s\nexit %s\n' "$(command -v bash)" "$3" >"$dir/rpm" ;;
    pacman) printf '#!%s\n[ "$1" = -Q ] && exit %s\necho "pacman $*" >>"%s/calls"\n' \
              "$(command -v bash)" "$3" "$dir" >"$dir/pacman" ;;
  esac
  chmod +x "$dir"/* 2>/dev/null
  echo "$dir"
}
setup() {  # DIR GROUPS...: runs the scripts' installer under that PATH
  local dir="$1"
  shift
  PATH="$dir" bash -c 'source "$0/tools/setup.sh"; tc_install_packages "$@"' "$repo" "$@"
}

d=$(sandbox dnf-game dnf 1)
setup "$d" >"$d/out" 2>&1 || { cat "$d/out"; fail "the dnf set-up failed"; }
[ "$(wc -l <"$d/calls")" -eq 1 ] || { cat "$d/calls"; fail "dnf was not called once"; }
grep -q '^dnf install -y cmake gcc-c++ ' "$d/calls" || { cat "$d/calls"; fail "not a dnf install line"; }
for want in SDL2-devel libepoxy-devel bullet-devel fontconfig-devel mesa-dri-drivers; do
  grep -qw -- "$want" "$d/calls" || fail "the dnf line lacks $want"
done
for unwanted in gtest-devel google-benchmark-devel postgresql-server xorg-x11-server-Xvfb libsdl2-dev; do
  grep -qw -- "$unwanted" "$d/calls" && fail "./run's dnf line holds $unwanted, which the game does not need"
done
grep -q "Installing: dnf install -y" "$d/out" || fail "the dnf line was not printed"

d=$(sandbox dnf-test dnf 1)
setup "$d" test x pkg server bench >"$d/out" 2>&1 || { cat "$d/out"; fail "the tests' dnf set-up failed"; }
for want in SDL2-devel gtest-devel xorg-x11-server-Xvfb postgresql-server google-benchmark-devel; do
  grep -qw -- "$want" "$d/calls" || fail "the tests' dnf line lacks $want"
done
grep -qw -- lintian "$d/calls" && fail "a package Fedora does not have was asked for"

d=$(sandbox dnf-done dnf 0)
setup "$d" >"$d/out" 2>&1 || { cat "$d/out"; fail "the set-up with everything installed failed"; }
[ -e "$d/calls" ] && { cat "$d/calls"; fail "dnf was called with everything installed"; }

d=$(sandbox pacman pacman 1)
setup "$d" >"$d/out" 2>&1 || { cat "$d/out"; fail "the pacman set-up failed"; }
grep -q '^pacman -S --needed --noconfirm cmake gcc ' "$d/calls" && grep -qw sdl2 "$d/calls" ||
  { cat "$d/calls"; fail "not a pacman line with the Arch names"; }

d=$(sandbox none none 1)
for script in run test; do
  PATH="$d" bash "$repo/$script" >"$d/$script.out" 2>&1
  status=$?
  [ $status -eq 2 ] || { cat "$d/$script.out"; fail "./$script with no package manager: status $status, not 2"; }
  for want in "No known package manager" libsdl2-dev libfontconfig-dev "cmake -S . -B build/release" \
              "build/release/app/throttle"; do
    grep -qF -- "$want" "$d/$script.out" || { cat "$d/$script.out"; fail "./$script's message lacks '$want'"; }
  done
done
grep -qw libgtest-dev "$d/run.out" && fail "./run lists the tests' packages"
grep -qw libgtest-dev "$d/test.out" || fail "./test does not list the tests' packages"
echo "setup_package_managers: ok"
