#!/usr/bin/env bash
# Installs the Debian packages the game, its tests and benchmarks need, when any is missing.
# Sourced by ./run, ./test and bench/run; nothing is fetched from anywhere but Debian's archive.
TC_PACKAGES=(cmake g++ pkg-config libsdl2-dev libepoxy-dev libegl-dev libgl1-mesa-dri libegl-mesa0
  libglm-dev libbullet-dev nlohmann-json3-dev libstb-dev fonts-dejavu-core libcurl4-openssl-dev
  libssl-dev libcli11-dev libgtest-dev libgmock-dev libcpp-httplib-dev libbenchmark-dev xvfb xauth
  desktop-file-utils appstream libsqlitecpp-dev libpqxx-dev libjs-chart.js lld)
# Only for the tests: a PostgreSQL server they start themselves, a browser for the dashboard's.
TC_TEST_PACKAGES=(postgresql chromium)
# Only for the fuzz targets (tools/fuzz.sh), and for the benchmark table, the soak run's check
# and the collector's PostgreSQL figures.
TC_FUZZ_PACKAGES=(clang libclang-rt-14-dev)
TC_BENCH_PACKAGES=(python3 postgresql)
# Only for the static checks of .ci/run (tools/format_check.sh, tools/tidy.sh, tools/check_includes.py).
TC_CHECK_PACKAGES=(clang-format clang-tidy python3)

tc_install_packages() {
  local missing=()
  for p in "${TC_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
}

# tc_build PRESET [cmake --build options, e.g. --target NAME]
tc_build() {
  local preset="$1"
  shift
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$(nproc)" "$@"
}
