#pragma once
// What the benchmarks that draw share: a stopwatch and one renderer per process (scratch folders
// and the release executable as a child process are in ProcessRun.h).
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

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

}  // namespace tc::bench
