#pragma once
// A small world for the vehicle packages: a flat ground box and helpers to add bikes, rivals,
// walls and a racing line, stepped frame by frame at 60 frames per second.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/packages/BikeController.h"
#include "platform/packages/CarController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "support/EngineFixture.h"

namespace tc::test {

class PackagesScene : public EngineFixture {
 protected:
  PackagesScene() : EngineFixture({.content = false}) {}
  void SetUp() override {
    EngineFixture::SetUp();
    GameObject& g = scene->createObject("ground");
    g.transform().setPosition({0, -1, 0});
    auto& gb = g.addComponent<BoxCollider>();
    gb.size = {4000, 2, 4000};
    gb.isStatic = true;
  }
  /// A vehicle body like the game's: a 0.7 x 1.1 x 2 box standing on its origin.
  GameObject& vehicle(const std::string& name, const glm::vec3& at, float yawDeg = 0,
                      bool kinematic = false) {
    GameObject& b = scene->createObject(name);
    b.transform().setPosition(at);
    b.transform().setEulerAngles({0, yawDeg, 0});
    auto& box = b.addComponent<BoxCollider>();
    box.size = {0.7f, 1.1f, 2.0f};
    box.center = {0, 0.55f, 0};
    auto& rb = b.addComponent<Rigidbody>();
    rb.mass = 180;
    rb.freezeRotation = true;
    rb.friction = 0.6f;
    rb.isKinematic = kinematic;
    return b;
  }
  BikeController& bike(const glm::vec3& at = {0, 0, 0}, float yawDeg = 0) {
    GameObject& b = vehicle("bike", at, yawDeg);
    b.setTag("Player");
    auto& c = b.addComponent<BikeController>();
    c.externalControl = true;
    return c;
  }
  /// A solid static box.
  GameObject& wall(const glm::vec3& at, const glm::vec3& size, const glm::vec3& eulerDeg = {0, 0, 0}) {
    GameObject& w = scene->createObject("wall");
    w.transform().setPosition(at);
    w.transform().setEulerAngles(eulerDeg);
    auto& b = w.addComponent<BoxCollider>();
    b.size = size;
    b.isStatic = true;
    return w;
  }
  /// A path object whose children are the given points.
  GameObject& path(const std::vector<glm::vec3>& points) {
    GameObject& p = scene->createObject("racingLine");
    for (size_t i = 0; i < points.size(); ++i) {
      GameObject& c = scene->createObject("point" + std::to_string(i), &p);
      c.transform().setPosition(points[i]);
    }
    return p;
  }
  /// A lap of two 300 m straights joined by half circles of radius 50, centre line through the
  /// origin heading +z.
  static std::vector<glm::vec3> oval() {
    std::vector<glm::vec3> pts;
    const float r = 50, half = 150;
    for (int i = 0; i <= 6; ++i) pts.push_back({0, 0, -half + 50.0f * i});
    for (int i = 1; i < 12; ++i) {
      float a = glm::pi<float>() * i / 12;
      pts.push_back({r - r * std::cos(a), 0, half + r * std::sin(a)});
    }
    for (int i = 0; i <= 6; ++i) pts.push_back({2 * r, 0, half - 50.0f * i});
    for (int i = 1; i < 12; ++i) {
      float a = glm::pi<float>() * i / 12;
      pts.push_back({r + r * std::cos(a), 0, -half - r * std::sin(a)});
    }
    return pts;
  }
};

}  // namespace tc::test
