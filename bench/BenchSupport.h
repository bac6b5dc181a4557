#pragma once
// What the benchmarks that draw share: a stopwatch and one renderer per process (scratch folders
// and the release executable as a child process are in ProcessRun.h).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ProcessRun.h"
#include "platform/render/Renderer.h"

namespace tc::bench {

using Clock = std::chrono::steady_clock;

/// Milliseconds of wall time since `t0`.
inline double msSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

/// The process's one renderer, created by the first call with that call's `config` (later calls'
/// configs are ignored: a GL context cannot be made twice in one process). Null when the machine
/// has no GL context; the reason goes to stderr once, prefixed with `who`.
inline Renderer* sharedRenderer(const RendererConfig& config, const char* who) {
  static std::unique_ptr<Renderer> renderer = [&] {
    std::string error;
    auto r = Renderer::create(config, &error);
    if (!r) std::fprintf(stderr, "%s: %s\n", who, error.c_str());
    return r;
  }();
  return renderer.get();
}

/// An empty frame drawn and waited for (GL finished), in milliseconds: the floor of the frame
/// figures.
inline double emptyFrameMs(Renderer& r) {
  const auto t0 = Clock::now();
  r.beginFrame();
  r.endFrame();
  r.finish();
  return msSince(t0);
}

/// Mean, 99th percentile, share over `limitMs` and longest of a series of durations in
/// milliseconds (all 0 for an empty series).
struct Spread {
  double mean = 0, p99 = 0, over = 0, worst = 0;
};
inline Spread spread(std::vector<double> ms, double limitMs) {
  Spread s;
  if (ms.empty()) return s;
  double sum = 0;
  int over = 0;
  for (double m : ms) {
    sum += m;
    over += m > limitMs;
  }
  std::sort(ms.begin(), ms.end());
  s.mean = sum / static_cast<double>(ms.size());
  s.p99 = ms[std::min(ms.size() - 1, static_cast<size_t>(0.99 * static_cast<double>(ms.size())))];
  s.over = static_cast<double>(over) / static_cast<double>(ms.size());
  s.worst = ms.back();
  return s;
}

/// The levels a per-level benchmark runs: TC_BENCH_LEVELS ("3,7"), else every level.
inline std::vector<int> levels() {
  std::vector<int> out;
  if (const char* only = std::getenv("TC_BENCH_LEVELS"); only && *only) {
    std::stringstream in(only);
    std::string item;
    while (std::getline(in, item, ','))
      if (int n = std::atoi(item.c_str()); n >= 1 && n <= 20) out.push_back(n);
  }
  if (out.empty())
    for (int n = 1; n <= 20; ++n) out.push_back(n);
  return out;
}

}  // namespace tc::bench
