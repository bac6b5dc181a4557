/*
 * Draws a recorded frame (3D scene passes, then the 2D layer) with OpenGL into an offscreen
 * framebuffer or straight into a window. The public methods mostly forward to Impl, which owns the
 * context, the GL resources and the reusable buffers. Calls between beginFrame() and endFrame()
 * just fill a RenderList; GL drawing starts in Impl::render(), which picks a destination, runs
 * each scene through the batcher and the scene pass, draws the 2D layer and presents. `target`
 * carries the current destination rectangle between those steps. Reading pixels back uses the
 * offscreen framebuffer, so keepNextFrame() has to come before the frame that is to be read.
 */
#include "platform/render/Renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/render/Font.h"
#include "platform/render/GlContext.h"
#include "platform/render/InstanceBatcher.h"
#include "platform/render/MeshStore.h"
#include "platform/render/ScenePass.h"
#include "platform/render/SceneTarget.h"
#include "platform/render/SystemFonts.h"
#include "platform/render/TextureStore.h"
#include "platform/render/UiPass.h"

namespace tc {

struct Renderer::Impl {
  std::function<void()> beforeSwap;
  RendererConfig config;
  std::unique_ptr<GlContext> context;
  std::string description;
  // Declared after the context so they are destroyed while it still exists.
  std::unique_ptr<MeshStore> meshes;
  std::unique_ptr<TextureStore> textures;
  std::unique_ptr<ScenePass> scene;
  std::unique_ptr<UiPass> ui;
  std::unique_ptr<SceneTarget> sceneTarget;
  // Index 0 is regular and 1 is bold; an entry stays null when no font could be loaded. uiFonts
  // holds raw pointers into these, so they must live as long as it does.
  std::unique_ptr<Font> fonts[2];
  std::string fontsTried;
  UiFonts uiFonts;
  GLuint fbo = 0, colorBuffer = 0, depthBuffer = 0;
  RenderList frame;
  InstanceBatcher batcher;
  // Texture handles of the list being drawn, indexed like its textureNames(); refilled at the
  // start of every render().
  std::vector<TextureId> resolved;
  // Scratch for one pixel row while readPixelsRGB() flips the image, kept so repeated reads reuse
  // the storage.
  std::vector<uint8_t> row;
  RenderStats stats;
  // In metres; 0 means no limit, and scenes keep their own fog.
  float drawDistance = 0.0f;
  float renderScale = 1.0f;
  // One-shot request to send the next frame through the offscreen framebuffer; render() clears it.
  bool keepNext = false;
  /// Where the frame being drawn goes, GL pixels of its framebuffer: x, y, width, height.
  glm::ivec4 target{0};

  // Deleting GL objects needs their context current, so it is made current and the GL owners are
  // released by hand before the members are destroyed. Without a context, creation stopped before
  // any GL object existed and there is nothing to free.
  ~Impl() {
    if (!context) return;
    context->makeCurrent();
    ui.reset();
    sceneTarget.reset();
    scene.reset();
    textures.reset();
    meshes.reset();
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (colorBuffer) glDeleteRenderbuffers(1, &colorBuffer);
    if (depthBuffer) glDeleteRenderbuffers(1, &depthBuffer);
  }

  // Makes the colour and depth buffers at the configured size and leaves `fbo` bound. On failure
  // the names stay in the members, and the destructor deletes them.
  bool createFramebuffer(std::string* error) {
    glGenRenderbuffers(1, &colorBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, config.width, config.height);
    glGenRenderbuffers(1, &depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, config.width, config.height);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      if (error)
        *error = "offscreen framebuffer of " + std::to_string(config.width) + "x" +
                 std::to_string(config.height) + " is not usable";
      return false;
    }
    return true;
  }

  /// `p` with its fog pulled in to end at the draw distance, when one is set and nearer.
  FrameParams withDrawDistance(const FrameParams& p) const {
    if (drawDistance <= 0.0f) return p;
    FrameParams q = p;
    // Fog that is off (end not beyond start) counts as needing the limit too, so a draw distance
    // switches fog on. Fog already ending nearer is kept.
    if (q.fogEnd <= q.fogStart || q.fogEnd > drawDistance) {
      // Keeps the fog's proportions: with a draw distance of 200, fog from 100 to 400 has a share
      // of 0.25 and becomes 50 to 200. Scenes without fog get 0.6, here 120 to 200.
      const float share = q.fogEnd > q.fogStart ? q.fogStart / q.fogEnd : 0.6f;
      q.fogEnd = drawDistance;
      q.fogStart = drawDistance * share;
    }
    return q;
  }

  /// Viewport of a scene pass in GL pixels (origin bottom-left) of the frame's target.
  glm::ivec4 pixelRect(const ViewRect& r) const {
    const auto w = static_cast<float>(target.z), h = static_cast<float>(target.w);
    // Edges are rounded rather than sizes, so views that share an edge leave no gap or overlap. On
    // a 1279 pixel wide target, halves meet at 639.5, which rounds to 640 for both: widths 640 and
    // 639.
    const int x0 = static_cast<int>(std::lround(std::clamp(r.x, 0.0f, 1.0f) * w));
    const int x1 = static_cast<int>(std::lround(std::clamp(r.x + r.width, 0.0f, 1.0f) * w));
    const int top = static_cast<int>(std::lround(std::clamp(r.y, 0.0f, 1.0f) * h));
    const int bottom = static_cast<int>(std::lround(std::clamp(r.y + r.height, 0.0f, 1.0f) * h));
    // ViewRect has y down from the top while GL counts from the bottom, so the rectangle's lower
    // edge gives the GL y.
    return {target.x + x0, target.y + target.w - bottom, x1 - x0, bottom - top};
  }

  // Draws one pass in a fixed order: clear, opaque batches, sky, transparent batches. It expects
  // the destination framebuffer bound and `target` set to the area in use.
  void renderScene(const RenderList& list, const RenderList::Scene& s) {
    const glm::ivec4 px = pixelRect(s.params.viewport);
    // An empty view draws nothing and isn't counted; going on would also divide by a zero height
    // for the aspect ratio.
    if (px.z <= 0 || px.w <= 0) return;
    ++stats.scenes;
    glViewport(px.x, px.y, px.z, px.w);
    // glClear ignores the viewport but obeys the scissor, so this keeps one view's clear from
    // wiping the others in a split screen.
    glScissor(px.x, px.y, px.z, px.w);
    glEnable(GL_SCISSOR_TEST);
    const FrameParams params = withDrawDistance(s.params);
    // The sky's horizon colour underlies the scene: the sky is drawn only where it differs.
    glDepthMask(GL_TRUE);
    glClearColor(params.skyBottom.r, params.skyBottom.g, params.skyBottom.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const bool fogged = params.fogEnd > params.fogStart;
    // Past the fog's end everything is the fog's colour, as is the sky at and below the horizon:
    // what lies wholly beyond it is not drawn, and the far plane comes in to meet it.
    CameraParams camera = params.camera;
    // The far plane stays at least twice the near distance, however close the fog ends. With near
    // 0.5 and far 1000, a fog end of 300 gives 300, while one of 0.4 gives 1.0.
    if (fogged) camera.farPlane = std::max(camera.nearPlane * 2.0f, std::min(camera.farPlane, params.fogEnd));
    const glm::mat4 view = cameraView(camera);
    const glm::mat4 viewProj =
        cameraProjection(camera, static_cast<float>(px.z) / static_cast<float>(px.w)) * view;
    // When the camera supplies its own view matrix, `position` isn't used: the eye is the
    // translation column of the inverted view.
    const glm::vec3 eye = camera.view ? glm::vec3(glm::inverse(view)[3]) : camera.position;
    batcher.build(std::span(list.draws()).subspan(s.firstDraw, s.drawCount), viewProj, eye, meshes->bounds(),
                  resolved, fogged ? params.fogEnd : InstanceBatcher::kNoLimit);
    stats.culled += batcher.culled();
    scene->upload(batcher);
    const auto& batches = batcher.batches();
    // Index of the first transparent batch. The batcher puts opaque batches first, so everything
    // before `split` is opaque and the rest transparent; without transparent draws it equals the
    // batch count.
    const size_t split =
        static_cast<size_t>(std::find_if(batches.begin(), batches.end(),
                                         [](const Batch& b) { return b.flags & Batch::kTransparent; }) -
                            batches.begin());

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    scene->begin(params, viewProj, eye);
    scene->drawBatches(batcher, 0, split, *meshes, *textures, stats);

    // The sky comes after the opaque draws so the depth test can reject covered pixels. GL_LEQUAL
    // also accepts a depth equal to the cleared one, which GL_LESS would refuse.
    glDepthFunc(GL_LEQUAL);
    // Depth writes stay off through the transparent batches as well: they are tested against
    // opaque geometry but don't hide one another, and blend in their far to near order.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    scene->drawSky(px, stats);

    if (split < batches.size()) {
      glDepthFunc(GL_LESS);
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glEnable(GL_CULL_FACE);
      scene->drawBatches(batcher, split, batches.size(), *meshes, *textures, stats);
    }
    // glClear leaves the depth buffer alone while depth writes are masked, and the scissor would
    // clip later clears and blits, so both are put back here.
    glDepthMask(GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
  }

  // Ends the frame. Headless contexts just flush, a direct frame is already in the window, and
  // otherwise the offscreen image is scaled into the window's letterbox over black bars.
  void present(bool direct) {
    if (context->headless()) {
      glFlush();
      return;
    }
    if (direct) {
      show();
      return;
    }
    const glm::ivec2 d = context->drawableSize();
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glViewport(0, 0, d.x, d.y);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const glm::ivec4 r = letterbox(d);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glBlitFramebuffer(0, 0, config.width, config.height, r.x, r.y, r.x + r.z, r.y + r.w, GL_COLOR_BUFFER_BIT,
                      GL_LINEAR);
    show();
    // The blit left separate read and draw bindings; this points both at the offscreen framebuffer
    // again.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  }

  /// Swaps, after the wait for the due time when there is one. The frame is finished first, so
  /// the swap itself costs only the copy to the window and lands right after the wait.
  void show() {
    if (beforeSwap) {
      glFinish();
      beforeSwap();
    }
    context->swap();
    if (swapObserver) swapObserver();
  }

  /// Where the framebuffer goes in a drawable of size `d`: as large as fits, centred.
  glm::ivec4 letterbox(const glm::ivec2& d) const {
    // The smaller ratio wins so both sides fit. A 1280x720 frame in a 1920x1200 drawable scales by
    // 1.5 to 1920x1080 and sits at (0, 60), leaving bars of 60 pixels above and below.
    const float scale = std::min(static_cast<float>(d.x) / static_cast<float>(config.width),
                                 static_cast<float>(d.y) / static_cast<float>(config.height));
    const int w = static_cast<int>(std::lround(static_cast<float>(config.width) * scale));
    const int h = static_cast<int>(std::lround(static_cast<float>(config.height) * scale));
    return {(d.x - w) / 2, (d.y - h) / 2, w, h};
  }

  /// Binds the scaled scenes' target for a frame target of `full`'s size; false (the frame's own
  /// framebuffer bound again) when GL cannot give one, and the scenes are drawn at full size.
  bool bindScaled(const glm::ivec4& full, GLuint destination) {
    // Each side is at least one pixel, however small the frame. At a scale of 0.5, 1280x720
    // becomes 640x360.
    const glm::ivec2 size(
        std::max(1, static_cast<int>(std::lround(static_cast<float>(full.z) * renderScale))),
        std::max(1, static_cast<int>(std::lround(static_cast<float>(full.w) * renderScale))));
    if (!sceneTarget) sceneTarget = std::make_unique<SceneTarget>();
    if (sceneTarget->bind(size)) return true;
    // Dropping the failed target means the next scaled frame starts with a fresh one and tries
    // again.
    sceneTarget.reset();
    glBindFramebuffer(GL_FRAMEBUFFER, destination);
    return false;
  }

  // Draws and presents `list`, which may be the renderer's own or a caller's. Statistics restart
  // here, so they describe the latest frame alone.
  void render(const RenderList& list) {
    context->makeCurrent();
    stats = RenderStats{};
    textures->resolve(list.textureNames(), resolved);
    // A window's frame that nobody reads back is drawn straight into the window, at the
    // window's size, saving the copy; the rest go through the offscreen framebuffer.
    const bool direct = !context->headless() && context->windowHasDepth() && !keepNext;
    keepNext = false;
    target = direct ? letterbox(context->drawableSize()) : glm::ivec4(0, 0, config.width, config.height);
    glBindFramebuffer(GL_FRAMEBUFFER, direct ? 0 : fbo);
    // With the scissor off the clear below covers the whole framebuffer, including the letterbox
    // bars outside `target`.
    glDisable(GL_SCISSOR_TEST);
    if (direct) {
      // The bars beside the picture.
      const glm::ivec2 d = context->drawableSize();
      glViewport(0, 0, d.x, d.y);
    } else {
      glViewport(0, 0, config.width, config.height);
    }
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Below full scale the 3D scenes are drawn into a smaller target and stretched onto the frame;
    // the 2D layer is then drawn over them at the frame's own size, so text stays sharp.
    const glm::ivec4 full = target;
    const GLuint destination = direct ? 0 : fbo;
    // bindScaled() changes the framebuffer binding, so it comes last: it runs just when the scale
    // is below 1 and there are scenes to draw.
    const bool scaled = renderScale < 1.0f && !list.scenes().empty() && bindScaled(full, destination);
    if (scaled) {
      // pixelRect() works from `target`, so replacing it shrinks every scene's viewport in
      // proportion.
      target = glm::ivec4(0, 0, sceneTarget->size());
      glViewport(0, 0, target.z, target.w);
      // Uses the black clear colour set above, so parts no scene covers come out black after
      // stretching.
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      stats.sceneScale = static_cast<float>(target.z) / static_cast<float>(std::max(full.z, 1));
    }
    for (const RenderList::Scene& s : list.scenes()) renderScene(list, s);
    if (scaled) {
      sceneTarget->stretchOnto(destination, full);
      // The 2D layer needs the full-size rectangle back.
      target = full;
    }

    glViewport(target.x, target.y, target.z, target.w);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    ui->drawLayer(list, uiFonts, *textures, stats);
    glDisable(GL_BLEND);
    present(direct);
  }
};

Renderer::Renderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Renderer::~Renderer() = default;

// Builds the context first, then the framebuffer, stores, passes and fonts, each relying on the
// current context. Any failure but a missing font returns null with the reason in `error`, and
// dropping `impl` frees what was made so far.
std::unique_ptr<Renderer> Renderer::create(const RendererConfig& config, std::string* error) {
  if (config.width <= 0 || config.height <= 0) {
    if (error) *error = "renderer: framebuffer size must be positive";
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->config = config;
  std::string why;
  impl->context = GlContext::create(config, &why);
  auto fail = [&](const std::string& text) -> std::unique_ptr<Renderer> {
    if (error) *error = "renderer: " + text;
    return nullptr;
  };
  if (!impl->context) return fail(why);
  auto glString = [](GLenum name) {
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    // glGetString() can return null, which must not reach std::string.
    return std::string(s ? s : "?");
  };
  impl->description =
      impl->context->description() + ", " + glString(GL_RENDERER) + ", OpenGL " + glString(GL_VERSION);
  if (!impl->createFramebuffer(&why)) return fail(why);
  impl->meshes = std::make_unique<MeshStore>();
  impl->textures = std::make_unique<TextureStore>();
  impl->scene = std::make_unique<ScenePass>();
  impl->ui = std::make_unique<UiPass>();
  if (!impl->scene->init(&why) || !impl->ui->init(&why)) return fail(why);
  const std::string* paths[2] = {&config.fontRegular, &config.fontBold};
  for (int i = 0; i < 2; ++i) {
    // Text is optional to the renderer: without a font it draws none (the caller decides whether
    // to run like that). Each file tried goes into fontsTried, for the caller's message.
    const FontStyle style = i == 0 ? FontStyle::Regular : FontStyle::Bold;
    // Tries one file and records its path on success or the failure reason otherwise, separated by
    // "; ". An empty path is skipped without a record.
    auto attempt = [&](const std::string& path) {
      if (path.empty()) return;
      impl->fonts[i] = Font::load(path, &why);
      impl->fontsTried += (impl->fontsTried.empty() ? "" : "; ") + (impl->fonts[i] ? path : why);
    };
    attempt(*paths[i]);
    if (!impl->fonts[i] && config.systemFonts) {
      const std::string system = SystemFonts::sansSerif(style);
      if (system.empty())
        impl->fontsTried +=
            std::string(impl->fontsTried.empty() ? "" : "; ") + "fontconfig has no sans-serif font file";
      else if (system != *paths[i])
        attempt(system);
    }
    // Leaves this style's entries in uiFonts at their defaults.
    if (!impl->fonts[i]) continue;
    impl->uiFonts.font[i] = impl->fonts[i].get();
    impl->uiFonts.atlas[i] = impl->textures->createCoverage(
        impl->fonts[i]->atlasWidth(), impl->fonts[i]->atlasHeight(), impl->fonts[i]->atlas().data());
  }
  // GL errors stay recorded until queried, so this one check catches an error left by any earlier
  // setup step.
  if (glGetError() != GL_NO_ERROR) return fail("OpenGL reported an error while setting up");
  return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
}

int Renderer::width() const {
  return impl_->config.width;
}
int Renderer::height() const {
  return impl_->config.height;
}
bool Renderer::headless() const {
  return impl_->context->headless();
}
const std::string& Renderer::description() const {
  return impl_->description;
}

// The mesh's vertex array also reads per-instance data from the scene pass's buffer, hence the
// buffer passed along.
MeshId Renderer::createMesh(const MeshData& data, std::string* error) {
  impl_->context->makeCurrent();
  return impl_->meshes->create(data, impl_->scene->instanceBuffer(), error);
}

void Renderer::destroyMesh(MeshId id) {
  impl_->context->makeCurrent();
  impl_->meshes->destroy(id);
}

TextureId Renderer::createTexture(int width, int height, const uint8_t* rgba, std::string_view name,
                                  const TextureOptions& options) {
  impl_->context->makeCurrent();
  return impl_->textures->create(width, height, rgba, name, options);
}

TextureId Renderer::createTexture(const Image& image, std::string_view name, const TextureOptions& options) {
  // Refuses an image whose pixel array is shorter than its size claims, since the upload would
  // read past its end: 2x2 needs 16 bytes. The product is taken in size_t to keep large sizes from
  // overflowing int.
  if (image.empty() ||
      image.rgba.size() < static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4)
    return {};
  return createTexture(image.width, image.height, image.rgba.data(), name, options);
}

// The path doubles as the texture's name. A path already known returns the existing texture
// without reading the file, and `options` has no effect then.
TextureId Renderer::loadTexture(const std::string& path, std::string* error, const TextureOptions& options) {
  if (TextureId known = findTexture(path)) return known;
  auto image = loadImage(path, error);
  if (!image) return {};
  return createTexture(*image, path, options);
}

TextureId Renderer::findTexture(std::string_view name) const {
  return impl_->textures->find(name);
}
glm::ivec2 Renderer::textureSize(TextureId id) const {
  return impl_->textures->size(id);
}

void Renderer::destroyTexture(TextureId id) {
  impl_->context->makeCurrent();
  impl_->textures->destroy(id);
}

void Renderer::beginFrame() {
  impl_->frame.clear();
}

// Starts a frame and opens its first scene pass, for callers that draw a single view.
void Renderer::beginFrame(const FrameParams& params) {
  beginFrame();
  beginScene(params);
}

void Renderer::beginScene(const FrameParams& params) {
  impl_->frame.beginScene(params);
}
void Renderer::endScene() {
  impl_->frame.endScene();
}

void Renderer::draw(MeshId mesh, const Material& material, const glm::mat4& model) {
  impl_->frame.draw(mesh, material, model);
}

void Renderer::drawRect(float x, float y, float width, float height, const glm::vec4& color,
                        TextureId texture, const glm::vec4& uv) {
  impl_->frame.drawRect(x, y, width, height, color, texture, uv);
}

void Renderer::drawText(std::string_view text, float x, float y, float pixelSize, const glm::vec4& color,
                        TextAlign align, FontStyle style) {
  impl_->frame.drawText(text, x, y, pixelSize, color, align, style);
}

void Renderer::drawOverlay(const glm::vec4& color) {
  impl_->frame.drawOverlay(color);
}
// Draws the recorded list but doesn't empty it; the next beginFrame() does that.
void Renderer::endFrame() {
  impl_->render(impl_->frame);
}
RenderList& Renderer::frame() {
  return impl_->frame;
}
void Renderer::render(const RenderList& list) {
  impl_->render(list);
}

void Renderer::setBeforeSwap(std::function<void()> fn) {
  impl_->beforeSwap = std::move(fn);
}

void Renderer::finish() {
  impl_->context->makeCurrent();
  glFinish();
}

// Zero size when the style has no font, in line with no text being drawn.
glm::vec2 Renderer::measureText(std::string_view text, float pixelSize, FontStyle style) const {
  const Font* f = font(style);
  return f ? f->measure(text, pixelSize) : glm::vec2(0.0f);
}

const std::string& Renderer::fontsTried() const {
  return impl_->fontsTried;
}

const Font* Renderer::font(FontStyle style) const {
  return impl_->fonts[style == FontStyle::Bold ? 1 : 0].get();
}

std::vector<uint8_t> Renderer::readPixelsRGB() {
  std::vector<uint8_t> out;
  readPixelsRGB(out);
  return out;
}

// Reads the offscreen framebuffer into `out` as tightly packed RGB, top row first. A frame drawn
// directly into the window isn't there, so call keepNextFrame() before rendering one to be read.
void Renderer::readPixelsRGB(std::vector<uint8_t>& out) {
  Impl& r = *impl_;
  r.context->makeCurrent();
  const int w = r.config.width, h = r.config.height;
  const size_t stride = static_cast<size_t>(w) * 3;
  out.resize(stride * static_cast<size_t>(h));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, r.fbo);
  // GL pads rows to 4 bytes by default, which would overrun `out`: a row 3 pixels wide takes 9
  // bytes here but 12 padded.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, out.data());
  // GL reads bottom row first.
  r.row.resize(stride);
  // Swaps rows from the outside in; with an odd height the middle row is already in place. For 5
  // rows it swaps 0 with 4 and 1 with 3.
  for (int y = 0; y < h / 2; ++y) {
    uint8_t* a = out.data() + static_cast<size_t>(y) * stride;
    uint8_t* b = out.data() + static_cast<size_t>(h - 1 - y) * stride;
    std::memcpy(r.row.data(), a, stride);
    std::memcpy(a, b, stride);
    std::memcpy(b, r.row.data(), stride);
  }
}

bool Renderer::savePNG(const std::string& path, std::string* error) {
  std::vector<uint8_t> pixels;
  readPixelsRGB(pixels);
  return writePngRGB(path, impl_->config.width, impl_->config.height, pixels.data(), error);
}

void Renderer::keepNextFrame() {
  impl_->keepNext = true;
}

void Renderer::setRenderScale(float scale) {
  // NaN and infinities fall back to full size; std::clamp alone would let NaN through.
  impl_->renderScale = std::isfinite(scale) ? std::clamp(scale, kMinRenderScale, 1.0f) : 1.0f;
}
float Renderer::renderScale() const {
  return impl_->renderScale;
}

void Renderer::setDrawDistance(float metres) {
  // Negative distances become 0, which turns the limit off.
  impl_->drawDistance = std::max(0.0f, metres);
}
float Renderer::drawDistance() const {
  return impl_->drawDistance;
}

const RenderStats& Renderer::stats() const {
  return impl_->stats;
}

// Maps a window point to the 2D layer's reference units, undoing the letterbox. Points on the bars
// land outside the reference area rather than being clamped. Headless, or with an empty window,
// `p` is taken as framebuffer pixels.
glm::vec2 Renderer::windowToReference(const glm::vec2& p) const {
  const Impl& r = *impl_;
  const glm::vec2 reference(kReferenceWidth, kReferenceHeight);
  const glm::vec2 fb(static_cast<float>(r.config.width), static_cast<float>(r.config.height));
  if (r.context->headless()) return p * reference / fb;
  const glm::ivec2 d = r.context->drawableSize();
  const glm::ivec2 win = r.context->windowSize();
  if (win.x <= 0 || win.y <= 0) return p * reference / fb;
  // Window points and drawable pixels can differ on high-density displays. For a 1280x720 frame, a
  // 960x600 window with a 1920x1200 drawable turns (480, 300) into pixel (960, 600); with the box
  // at (0, 60) and 1920x1080 in size, that is its centre, (640, 360) in reference units.
  const glm::vec2 pixel = p * glm::vec2(d) / glm::vec2(win);
  const glm::ivec4 box = r.letterbox(d);
  // The letterbox is in GL pixels (origin bottom-left); window points have y down.
  const float top = static_cast<float>(d.y - box.y - box.w);
  return glm::vec2((pixel.x - static_cast<float>(box.x)) / static_cast<float>(box.z),
                   (pixel.y - top) / static_cast<float>(box.w)) *
         reference;
}

}  // namespace tc
