/*
 * Keeps one framebuffer and its two renderbuffers between calls, remaking all three only when the
 * requested size changes. Drawing follows a successful bind(); stretchOnto() then copies out the
 * size bind() recorded.
 */
#include "platform/render/SceneTarget.h"

#include <epoxy/gl.h>

namespace tc {

SceneTarget::~SceneTarget() {
  release();
}

void SceneTarget::release() {
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (color_) glDeleteRenderbuffers(1, &color_);
  if (depth_) glDeleteRenderbuffers(1, &depth_);
  // Zeroed names make a repeated call do nothing and force the next bind() to build anew.
  fbo_ = color_ = depth_ = 0;
  size_ = glm::ivec2(0);
}

bool SceneTarget::bind(glm::ivec2 size) {
  if (size.x <= 0 || size.y <= 0) return false;
  if (fbo_ && size == size_) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    return true;
  }
  release();
  glGenRenderbuffers(1, &color_);
  glBindRenderbuffer(GL_RENDERBUFFER, color_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
  glGenRenderbuffers(1, &depth_);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    // Deleting the bound framebuffer reverts the binding to 0, so after false the caller must bind
    // its own target.
    release();
    return false;
  }
  size_ = size;
  return true;
}

void SceneTarget::stretchOnto(unsigned destination, const glm::ivec4& rect) const {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, destination);
  // Blits take corners, not sizes: rect (0, 90, 1280, 720) ends at (1280, 810). An enabled scissor
  // test clips the copy.
  glBlitFramebuffer(0, 0, size_.x, size_.y, rect.x, rect.y, rect.x + rect.z, rect.y + rect.w,
                    GL_COLOR_BUFFER_BIT, GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, destination);
}

}  // namespace tc
