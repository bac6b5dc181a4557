#!/usr/bin/env bash
# Installs the packages the game, its tests and tools need, when any is missing, with the
# system's own package manager (apt-get, dnf, pacman or zypper; the names per system are in
# tools/packages.tsv). Sourced by ./run, ./test, bench/run and the tools; nothing is fetched from
# anywhere but the system's archive. Without a known package manager it prints what to install
# and how to build by hand, and exits 2.
TC_SETUP_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# Groups of tools/packages.tsv. Every caller gets build + run (the game itself).
TC_TEST_GROUPS=(test x pkg server bench)
TC_BENCH_GROUPS=(test server bench)
TC_FUZZ_GROUPS=(test server fuzz)
TC_CHECK_GROUPS=(check)

# The first package manager found on PATH, as its column name in the table; empty when none.
tc_package_manager() {
  local pm
  for pm in apt-get dnf pacman zypper; do
    if command -v "$pm" >/dev/null 2>&1; then
      [ "$pm" = apt-get ] && pm=apt
      echo "$pm"
      return
    fi
  done
}

# tc_package_names COLUMN GROUP...: that column's packages of those groups, each once, in table order.
tc_package_names() {
  local column="$1"
  shift
  awk -F'\t' -v col="$column" -v groups=" $* " '
    BEGIN { split("apt dnf pacman zypper", names, " "); for (i in names) index_of[names[i]] = i + 1 }
    /^#/ || NF < 5 { next }
    index(groups, " " $1 " ") && $(index_of[col]) != "-" && !seen[$(index_of[col])]++ { print $(index_of[col]) }
  ' "$TC_SETUP_DIR/packages.tsv"
}

# Whether package $2 is installed, as package manager $1 sees it.
tc_package_installed() {
  case "$1" in
    apt) dpkg-query -W -f='${Status}' "$2" 2>/dev/null | grep -q 'install ok installed' ;;
    dnf | zypper) rpm -q --whatprovides "$2" >/dev/null 2>&1 ;;
    pacman) pacman -Q "$2" >/dev/null 2>&1 ;;
  esac
}

# tc_install_packages [GROUP...]: installs what is missing of build, run and the groups named.
tc_install_packages() {
  local groups=(build run "$@")
  local pm
  pm=$(tc_package_manager)
  if [ -z "$pm" ]; then
    echo "No known package manager (apt-get, dnf, pacman, zypper) was found. Install these packages" >&2
    echo "(Debian names; tools/packages.tsv has the Fedora, Arch and openSUSE ones):" >&2
    echo "  $(tc_package_names apt "${groups[@]}" | tr '\n' ' ')" >&2
    echo "then build and start the game by hand:" >&2
    echo "  cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release" >&2
    echo "  cmake --build build/release --target throttle" >&2
    echo "  build/release/app/throttle" >&2
    exit 2
  fi
  local missing=() p
  while IFS= read -r p; do
    tc_package_installed "$pm" "$p" || missing+=("$p")
  done < <(tc_package_names "$pm" "${groups[@]}")
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  local cmd
  case "$pm" in
    apt) cmd=(apt-get install -y -qq --no-install-recommends) ;;
    dnf) cmd=(dnf install -y) ;;
    pacman) cmd=(pacman -S --needed --noconfirm) ;;
    zypper) cmd=(zypper --non-interactive install) ;;
  esac
  echo "Installing: ${sudo[*]}${sudo[*]:+ }${cmd[*]} ${missing[*]}"
  if [ "$pm" = apt ]; then
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" "${cmd[@]}" "${missing[@]}" >/dev/null
  else
    "${sudo[@]}" "${cmd[@]}" "${missing[@]}"
  fi
}

# tc_build PRESET [cmake --build options, e.g. --target NAME]
tc_build() {
  local preset="$1"
  shift
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$(nproc)" "$@"
}
