/*
 * Obtains an OpenGL 3.3 core context, either on an SDL window or offscreen through EGL, and hides
 * which one it was behind the same calls. Creation fills an Impl along one of the two paths,
 * leaves the new context current on the calling thread, checks the version, and only then wraps
 * the Impl in a GlContext. A failure on the way returns nothing and lets the Impl's destructor
 * release whatever had been acquired. EGL contexts also share a process-wide count that decides
 * when their display is terminated.
 */
#include "platform/render/GlContext.h"

#include <SDL2/SDL.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>

namespace tc {
namespace {

// eglGetError reports the status of this thread's latest EGL call and resets it, so another EGL
// call made first would replace the code. EGL_BAD_ALLOC, for instance, prints as 0x3003.
std::string eglErrorText(const char* what) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%s failed (EGL error 0x%04x)", what, static_cast<unsigned>(eglGetError()));
  return buf;
}

/// EGL displays are shared per process: terminate only when the last context on one goes away.
int& eglUsers() {
  static int users = 0;
  return users;
}

}  // namespace

// Holds the handles of whichever path ran; those of the other stay null. The null values tell the
// destructor what was acquired, so a half-built Impl can be dropped at any point.
struct GlContext::Impl {
  bool headless = false;
  bool windowDepth = false;
  std::string description;
  // EGL
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext eglContext = EGL_NO_CONTEXT;
  EGLSurface surface = EGL_NO_SURFACE;
  // SDL
  SDL_Window* window = nullptr;
  SDL_GLContext sdlContext = nullptr;
  bool sdlVideo = false;

  ~Impl() {
    // A non-null eglContext also means this object holds one count in eglUsers(): tryEgl() gives
    // the count back and leaves the handle null whenever it fails.
    if (eglContext != EGL_NO_CONTEXT) {
      // A context that is still current is only marked for deletion by eglDestroyContext, so it is
      // released first. Another context that is current stays untouched.
      if (eglGetCurrentContext() == eglContext)
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      eglDestroyContext(display, eglContext);
      if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
      if (--eglUsers() == 0) eglTerminate(display);
    }
    // The context goes before the window it draws to, and the video subsystem last, as both depend
    // on it.
    if (sdlContext) {
      if (SDL_GL_GetCurrentContext() == sdlContext) SDL_GL_MakeCurrent(window, nullptr);
      SDL_GL_DeleteContext(sdlContext);
    }
    if (window) SDL_DestroyWindow(window);
    if (sdlVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  /// Tries one EGL display; on failure leaves the reason in `why`.
  bool tryEgl(EGLDisplay dpy, bool surfaceless, std::string& why) {
    if (dpy == EGL_NO_DISPLAY) {
      why = "no display";
      return false;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(dpy, &major, &minor)) {
      why = eglErrorText("eglInitialize");
      return false;
    }
    // Counted as soon as the display is initialised, so that from here on each failure must leave
    // through fail(), which undoes it. With one other context alive the count goes 1, 2, 1 and the
    // display survives.
    ++eglUsers();
    display = dpy;
    auto fail = [&](std::string text) {
      why = std::move(text);
      if (--eglUsers() == 0) eglTerminate(dpy);
      display = EGL_NO_DISPLAY;
      return false;
    };
    if (!eglBindAPI(EGL_OPENGL_API)) return fail(eglErrorText("eglBindAPI(OpenGL)"));
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE,
                                    EGL_PBUFFER_BIT,
                                    EGL_RENDERABLE_TYPE,
                                    EGL_OPENGL_BIT,
                                    EGL_RED_SIZE,
                                    8,
                                    EGL_GREEN_SIZE,
                                    8,
                                    EGL_BLUE_SIZE,
                                    8,
                                    EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(dpy, configAttribs, &config, 1, &count) || count < 1) {
      if (!epoxy_has_egl_extension(dpy, "EGL_KHR_no_config_context"))
        return fail("no OpenGL-capable EGL config");
      // The context is then created without a config, which also rules out a pbuffer below, since
      // that needs one.
      config = EGL_NO_CONFIG_KHR;
    }
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION,
                                     3,
                                     EGL_CONTEXT_MINOR_VERSION,
                                     3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                     EGL_NONE};
    eglContext = eglCreateContext(dpy, config, EGL_NO_CONTEXT, contextAttribs);
    if (eglContext == EGL_NO_CONTEXT) return fail(eglErrorText("eglCreateContext(OpenGL 3.3 core)"));
    const bool noSurface = surfaceless || epoxy_has_egl_extension(dpy, "EGL_KHR_surfaceless_context");
    // Without surfaceless support a context needs some surface to become current; one pixel is
    // enough.
    if (!noSurface && config != EGL_NO_CONFIG_KHR) {
      const EGLint pbufferAttribs[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
      surface = eglCreatePbufferSurface(dpy, config, pbufferAttribs);
      if (surface == EGL_NO_SURFACE) {
        eglDestroyContext(dpy, eglContext);
        eglContext = EGL_NO_CONTEXT;
        return fail(eglErrorText("eglCreatePbufferSurface"));
      }
    }
    if (!eglMakeCurrent(dpy, surface, surface, eglContext)) {
      // The text is taken before the cleanup, whose own EGL calls would overwrite the error code.
      std::string text = eglErrorText("eglMakeCurrent");
      eglDestroyContext(dpy, eglContext);
      // Cleared because createHeadless() may call tryEgl() again on this same Impl, and the
      // destructor would otherwise destroy the context a second time.
      eglContext = EGL_NO_CONTEXT;
      if (surface != EGL_NO_SURFACE) eglDestroySurface(dpy, surface);
      surface = EGL_NO_SURFACE;
      return fail(text);
    }
    return true;
  }

  bool createHeadless(std::string* error) {
    headless = true;
    // Stays as the reason if the extension is absent; otherwise a failed tryEgl() replaces it.
    std::string surfacelessWhy = "the EGL_MESA_platform_surfaceless extension is missing";
    // Asked of EGL_NO_DISPLAY because platform support is a client extension, known before any
    // display exists.
    if (epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
      EGLDisplay dpy = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
      if (tryEgl(dpy, true, surfacelessWhy)) {
        description = "EGL surfaceless";
        return true;
      }
    }
    std::string defaultWhy;
    if (tryEgl(eglGetDisplay(EGL_DEFAULT_DISPLAY), false, defaultWhy)) {
      description = "EGL default display";
      return true;
    }
    if (error)
      *error = "no offscreen OpenGL 3.3 context: surfaceless platform: " + surfacelessWhy +
               "; default display: " + defaultWhy;
    return false;
  }

  bool createWindowed(const RendererConfig& config, std::string* error) {
    // Only reports: window, context and subsystem are left to the destructor, which runs when
    // create() drops the Impl.
    auto fail = [&](const std::string& what) {
      if (error) *error = what + ": " + SDL_GetError();
      return false;
    };
    // SDL reads the class from these variables when its video subsystem starts (a player's own
    // setting of them wins).
    if (!config.windowClass.empty()) {
      setenv("SDL_VIDEO_X11_WMCLASS", config.windowClass.c_str(), 0);
      setenv("SDL_VIDEO_WAYLAND_WMCLASS", config.windowClass.c_str(), 0);
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("SDL video initialisation failed");
    // Set only after success, so the destructor's SDL_QuitSubSystem matches exactly one
    // initialisation.
    sdlVideo = true;
    // SDL applies these attributes while creating the window and context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // Frames not read back are drawn straight into the window, which then needs depth too.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    window = SDL_CreateWindow(config.windowTitle.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              config.width, config.height,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) return fail("cannot open a window with OpenGL");
    // Four bytes per pixel: an icon of side 64 needs 64 * 64 * 4 = 16384. A shorter buffer is
    // ignored, since SDL would read past its end; a missing icon does not stop the window from
    // opening.
    const std::size_t iconBytes = static_cast<std::size_t>(config.iconSize) * config.iconSize * 4;
    if (config.iconSize > 0 && config.icon.size() >= iconBytes) {
      SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(config.icon.data()),
                                                             config.iconSize, config.iconSize, 32,
                                                             config.iconSize * 4, SDL_PIXELFORMAT_RGBA32);
      if (icon) {
        SDL_SetWindowIcon(window, icon);  // SDL copies the pixels
        SDL_FreeSurface(icon);
      }
    }
    sdlContext = SDL_GL_CreateContext(window);
    if (!sdlContext) return fail("cannot create an OpenGL 3.3 core context");
    if (SDL_GL_MakeCurrent(window, sdlContext) != 0) return fail("cannot make the OpenGL context current");
    SDL_GL_SetSwapInterval(config.vsync ? 1 : 0);
    int depthBits = 0;
    // The 24 bits asked for are a request, so the depth actually granted is read back, which needs
    // the context current. 16 bits or more count as usable; a failed query counts as none.
    windowDepth = SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depthBits) == 0 && depthBits >= 16;
    const char* driver = SDL_GetCurrentVideoDriver();
    description = std::string("SDL window (") + (driver ? driver : "?") + ")";
    return true;
  }
};

GlContext::GlContext(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
GlContext::~GlContext() = default;

std::unique_ptr<GlContext> GlContext::create(const RendererConfig& config, std::string* error) {
  auto impl = std::make_unique<Impl>();
  const bool ok = config.headless ? impl->createHeadless(error) : impl->createWindowed(config, error);
  if (!ok) return nullptr;
  // epoxy encodes the version as major * 10 + minor, so 3.3 is 33 and 4.6 is 46. It asks the
  // current context, which both creation paths have just bound.
  if (epoxy_gl_version() < 33) {
    if (error)
      *error = "OpenGL 3.3 is needed, the context offers " + std::to_string(epoxy_gl_version() / 10) + "." +
               std::to_string(epoxy_gl_version() % 10);
    return nullptr;
  }
  // The constructor is private, out of reach of std::make_unique, hence the plain new.
  return std::unique_ptr<GlContext>(new GlContext(std::move(impl)));
}

// Binding is skipped when the context is already current, so repeated calls cost only a query.
// False means that the switch failed.
bool GlContext::makeCurrent() {
  Impl& c = *impl_;
  if (c.headless) {
    if (eglGetCurrentContext() == c.eglContext) return true;
    return eglMakeCurrent(c.display, c.surface, c.surface, c.eglContext) == EGL_TRUE;
  }
  if (SDL_GL_GetCurrentContext() == c.sdlContext) return true;
  return SDL_GL_MakeCurrent(c.window, c.sdlContext) == 0;
}

bool GlContext::headless() const {
  return impl_->headless;
}

bool GlContext::windowHasDepth() const {
  return impl_->windowDepth;
}

void GlContext::swap() {
  if (impl_->window) SDL_GL_SwapWindow(impl_->window);
}

// Without a window the size stays 0 x 0, so a headless caller must take its dimensions from
// elsewhere.
glm::ivec2 GlContext::drawableSize() const {
  glm::ivec2 s(0);
  if (impl_->window) SDL_GL_GetDrawableSize(impl_->window, &s.x, &s.y);
  return s;
}

glm::ivec2 GlContext::windowSize() const {
  glm::ivec2 s(0);
  if (impl_->window) SDL_GetWindowSize(impl_->window, &s.x, &s.y);
  return s;
}

const std::string& GlContext::description() const {
  return impl_->description;
}

}  // namespace tc
