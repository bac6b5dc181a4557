#pragma once
#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/Renderer.h"

namespace tc::test {

/// A read-back frame with colours as 0..1.
struct Pixels {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;

  glm::vec3 at(int x, int y) const {
    const uint8_t* p =
        &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3];
    return glm::vec3(p[0], p[1], p[2]) / 255.0f;
  }
  glm::vec3 centre() const { return at(width / 2, height / 2); }
};

inline bool near(const glm::vec3& a, const glm::vec3& b, float tolerance) {
  return glm::all(glm::lessThanEqual(glm::abs(a - b), glm::vec3(tolerance)));
}

inline glm::mat4 placed(const glm::vec3& position, const glm::vec3& scale = glm::vec3(1.0f)) {
  return glm::scale(glm::translate(glm::mat4(1.0f), position), scale);
}

/// Environment with the sky and fog made obvious: no fog unless a test asks for it.
inline FrameParams plainScene() {
  FrameParams p;
  p.skyTop = {0.1f, 0.2f, 0.9f};
  p.skyBottom = {0.9f, 0.8f, 0.1f};
  p.fogStart = 1000.0f;
  p.fogEnd = 0.0f;
  return p;
}

/// A headless renderer at a small size (the reference space still maps to all of it).
class RendererTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 180;

  void SetUp() override {
    RendererConfig config;
    config.width = kWidth;
    config.height = kHeight;
    config.headless = true;
    std::string error;
    renderer_ = Renderer::create(config, &error);
    ASSERT_TRUE(renderer_) << error;
  }

  Pixels pixels() {
    Pixels p{renderer_->width(), renderer_->height(), {}};
    renderer_->readPixelsRGB(p.rgb);
    return p;
  }

  std::unique_ptr<Renderer> renderer_;
};

}  // namespace tc::test
