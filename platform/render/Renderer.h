#pragma once
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Material.h"
#include "platform/render/FrameParams.h"
#include "platform/render/Image.h"
#include "platform/render/MeshData.h"
#include "platform/render/RenderList.h"
#include "platform/render/RenderTypes.h"
#include "platform/render/RendererConfig.h"
#include "platform/render/TextureOptions.h"

namespace tc {

class Font;

/// Fogged scenes draw nothing wholly past the fog's end, and their far plane follows it; with the
/// sky's horizon colour set to the fog's (FrameParams::skyBottom) nothing changes below the
/// horizon, and above it only what the fog had already hidden.
///
/// Draws frames described by a RenderList into an offscreen framebuffer of the configured size,
/// then shows it in the window (scaled to fit, letterboxed) unless headless, so screenshots are
/// the same either way; windowed frames that are not to be read back go straight into the
/// window instead (see keepNextFrame()). Knows nothing of game objects. One thread: the one that created it.
///
/// A frame: beginFrame(), then for each camera beginScene(params) with its draws (endScene() is
/// optional), the 2D layer (drawRect, drawText) and overlays in any order, then endFrame().
/// Scene passes are drawn in order, the 2D layer above them, overlays above everything.
class Renderer {
 public:
  /// The 2D layer's coordinate space, mapped onto the whole framebuffer.
  static constexpr float kReferenceWidth = 1280.0f;
  static constexpr float kReferenceHeight = 720.0f;

  /// Nothing, with a reason in `error`, when no OpenGL 3.3 context can be had; the game then
  /// runs without drawing.
  static std::unique_ptr<Renderer> create(const RendererConfig& config, std::string* error = nullptr);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  int width() const;
  int height() const;
  bool headless() const;
  /// Context kind, GL renderer and version, for the log.
  const std::string& description() const;

  // Resources. Ids stay valid until destroyed or the renderer goes away.
  MeshId createMesh(const MeshData& data, std::string* error = nullptr);
  void destroyMesh(MeshId id);
  /// RGBA pixels, top row first; findable by `name` if given (a name in use moves to the new one).
  TextureId createTexture(int width, int height, const uint8_t* rgba, std::string_view name = {},
                          const TextureOptions& options = {});
  TextureId createTexture(const Image& image, std::string_view name = {}, const TextureOptions& options = {});
  /// Loads an image file once, named by its path; loading the same path again returns the same id.
  TextureId loadTexture(const std::string& path, std::string* error = nullptr,
                        const TextureOptions& options = {});
  TextureId findTexture(std::string_view name) const;
  glm::ivec2 textureSize(TextureId id) const;
  void destroyTexture(TextureId id);

  // The frame being built.
  void beginFrame();
  /// beginFrame() then beginScene(params).
  void beginFrame(const FrameParams& params);
  void beginScene(const FrameParams& params);
  void endScene();
  void draw(MeshId mesh, const Material& material, const glm::mat4& model);
  void drawRect(float x, float y, float width, float height, const glm::vec4& color, TextureId texture = {},
                const glm::vec4& uv = {0.0f, 0.0f, 1.0f, 1.0f});
  void drawText(std::string_view text, float x, float y, float pixelSize, const glm::vec4& color,
                TextAlign align = TextAlign::Left, FontStyle style = FontStyle::Regular);
  void drawOverlay(const glm::vec4& color);
  /// Renders the frame built since beginFrame() and shows it.
  void endFrame();
  /// The frame being built, for code that fills a list directly.
  RenderList& frame();
  /// Renders `list` and shows it (windowed).
  void render(const RenderList& list);
  /// Blocks until GL has finished the frames handed to it (benchmarks).
  void finish();
  /// Runs just before each windowed frame is shown, once GL has finished drawing it. The loop
  /// waits there for the frame's due time, so the swap lands on a steady cadence whatever the
  /// frame cost; empty: frames are shown as soon as they are drawn.
  void setBeforeSwap(std::function<void()> fn);
  /// Process-wide: runs just after every window swap (benchmarks count presented frames).
  static inline std::function<void()> swapObserver;

  /// Box of `text` in reference units (see Font::measure); zero when the font is missing.
  glm::vec2 measureText(std::string_view text, float pixelSize, FontStyle style = FontStyle::Regular) const;
  /// Null when that font could not be loaded.
  const Font* font(FontStyle style) const;
  /// The font files tried at creation, each as its path (loaded) or its loading error, "; "
  /// between them.
  const std::string& fontsTried() const;

  /// Has the next frame drawn offscreen and then shown, so that readPixelsRGB() and savePNG()
  /// give it exactly as a headless run would. Other windowed frames are drawn straight into the
  /// window (at its size, letterboxed), which saves a copy of every frame.
  void keepNextFrame();
  /// The last frame drawn offscreen (every headless frame; a windowed one after keepNextFrame()),
  /// width * height * 3 bytes, top row first.
  std::vector<uint8_t> readPixelsRGB();
  void readPixelsRGB(std::vector<uint8_t>& out);
  bool savePNG(const std::string& path, std::string* error = nullptr);

  const RenderStats& stats() const;
  /// Metres beyond which nothing is drawn (a quality setting); 0, the default, for the scene's
  /// own fog alone. A nearer distance pulls each scene's fog in to end there, keeping its
  /// start at the same share of the end, so nothing pops.
  void setDrawDistance(float metres);
  float drawDistance() const;
  /// Share of the frame's width and height the 3D scenes are drawn at, kMinRenderScale to 1 (the
  /// default): below 1 they are drawn smaller and stretched onto the frame with linear filtering,
  /// while the 2D layer and overlays are always drawn at the frame's full size. Out-of-range values
  /// are clamped, NaN is 1.
  void setRenderScale(float scale);
  float renderScale() const;
  static constexpr float kMinRenderScale = 0.25f;
  /// A window position (mouse units) in the 2D layer's reference space, letterbox included.
  glm::vec2 windowToReference(const glm::vec2& windowPoint) const;

 private:
  struct Impl;
  explicit Renderer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace tc
