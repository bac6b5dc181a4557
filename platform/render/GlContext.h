#pragma once
#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "platform/render/RendererConfig.h"

namespace tc {

/// An OpenGL 3.3+ core context: on an SDL window, or offscreen through EGL (surfaceless, else a
/// small pbuffer). Internal to the renderer.
class GlContext {
 public:
  /// Nothing, with the reason in `error`, when no such context can be had.
  static std::unique_ptr<GlContext> create(const RendererConfig& config, std::string* error);
  ~GlContext();
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;

  /// Makes the context current on this thread if it is not.
  bool makeCurrent();
  bool headless() const;
  /// The window's own framebuffer has a depth buffer (so 3D can be drawn straight into it).
  bool windowHasDepth() const;
  /// Windowed: shows the back buffer. Headless: nothing.
  void swap();
  /// Window size in pixels of its back buffer, and in the window system's points (mouse units).
  glm::ivec2 drawableSize() const;
  glm::ivec2 windowSize() const;
  /// "EGL surfaceless", "SDL window (offscreen)"...
  const std::string& description() const;

 private:
  struct Impl;
  explicit GlContext(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace tc
