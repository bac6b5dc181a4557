// Stepping cost of PhysicsWorld against the same scene stepped on bare Bullet: the ratio
// of the two is the overhead of our layer (pair sets, events, attached triggers).
// Each iteration builds the scene untimed and times one episode of kSteps steps, so both
// runs see the same motion whatever the iteration count.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/physics/PhysicsWorld.h"

namespace {

using tc::BodyDesc;
using tc::BodyId;
using tc::PhysicsWorld;
using tc::Pose;
using tc::ShapeDesc;

// One episode is 150 steps of 0.02 s, so 3 s of motion. Both benchmarks read these constants,
// which keeps the two scenes the same size and length.
constexpr float kDt = 0.02f;
constexpr int kSteps = 150;
constexpr int kBodies = 60;
constexpr int kTriggers = 20;

// A grid of 8 columns 4 apart and 4 rows 3 apart, with bodies from 30 on lifted by 1.5. Body 37
// gets x = -14 + 4 * 5 = 6, y = 2.1 and z = -10, directly above body 5.
glm::vec3 bodySpot(int i) {
  return {-14.0f + 4.0f * (i % 8), 0.6f + 1.5f * (i / 30), -10.0f + 3.0f * ((i / 8) % 4)};
}
glm::vec3 triggerSpot(int i) {
  return {-18.0f + 2.0f * i, 1.0f, 0.0f};
}
// Bodies are nudged in turn so that the scene never falls asleep.
glm::vec3 nudge(int step) {
  // The sideways part turns by 0.1 rad a step, a full circle in about 63 steps, while the upward
  // part stays at 3.
  return {std::sin(0.1f * step) * 2.0f, 3.0f, std::cos(0.1f * step) * 2.0f};
}

void perStep(benchmark::State& state) {
  // Steps divided by time, then inverted, gives seconds per step: 10 iterations in 0.3 s are 1500
  // steps, so 0.0002 s each.
  state.counters["per_step"] = benchmark::Counter(static_cast<double>(state.iterations()) * kSteps,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PhysicsWorldStep(benchmark::State& state) {
  std::size_t events = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto w = std::make_unique<PhysicsWorld>();
    w->addCollider({}, ShapeDesc::box({40, 1, 40}), Pose{{0, -1, 0}, {1, 0, 0, 0}}, false, 1);
    for (int i = 0; i < kTriggers; ++i)
      w->addCollider({}, ShapeDesc::box({0.5f, 1, 10}), Pose{triggerSpot(i), {1, 0, 0, 0}}, true, 100 + i);
    std::vector<BodyId> bodies;
    for (int i = 0; i < kBodies; ++i) {
      // Only the position is set. The comparison holds only while the default mass agrees with the
      // mass of 1 in BareScene.
      BodyDesc d;
      d.pose.position = bodySpot(i);
      const BodyId b = w->createBody(d);
      const ShapeDesc shapes[] = {ShapeDesc::box({0.5f, 0.5f, 0.5f}), ShapeDesc::sphere(0.5f),
                                  ShapeDesc::capsule(0.4f, 1.2f)};
      // Box, sphere and capsule take turns, 20 of each, in the order BareScene uses.
      w->addCollider(b, shapes[i % 3], Pose{}, false, 1000 + i);
      bodies.push_back(b);
    }
    state.ResumeTiming();
    for (int step = 0; step < kSteps; ++step) {
      w->applyCentralImpulse(bodies[step % kBodies], nudge(step));
      w->step(kDt);
      // Reading both event lists is timed on purpose, as part of what the layer costs its user.
      events += w->triggerEvents().size() + w->contactEvents().size();
    }
    // Teardown is kept out of the figure. The timer has to run again before the loop body ends,
    // because the library stops it itself after the last iteration.
    state.PauseTiming();
    w.reset();
    state.ResumeTiming();
  }
  perStep(state);
  state.counters["events_per_step"] = static_cast<double>(events) / (state.iterations() * kSteps);
}
BENCHMARK(BM_PhysicsWorldStep)->Unit(benchmark::kMillisecond);

/// The same scene on Bullet alone.
struct BareScene {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  // The world keeps pointers to the four members above, so they must be declared before it and
  // outlive it.
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  // Slot 0 is the ground, 1 the shared trigger slab and 2 to 4 the body shapes. The collision
  // objects hold raw pointers into this list.
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  std::vector<btRigidBody*> bodies;

  static btTransform place(glm::vec3 p) {
    return btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z));
  }

  void addStatic(btCollisionShape* s, glm::vec3 p, bool trigger) {
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(s);
    o->setWorldTransform(place(p));
    o->setFriction(1.0f);  // as PhysicsWorld's static colliders
    o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                         (trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
    // Static objects leave their own group out of the mask, so triggers and ground never form
    // pairs with each other.
    world.addCollisionObject(o.get(), btBroadphaseProxy::StaticFilter,
                             btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    objects.push_back(std::move(o));
  }

  BareScene() {
    world.setGravity(btVector3(0, -9.81f, 0));
    shapes.push_back(std::make_unique<btBoxShape>(btVector3(40, 1, 40)));
    addStatic(shapes.back().get(), {0, -1, 0}, false);
    shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.5f, 1, 10)));
    for (int i = 0; i < kTriggers; ++i) addStatic(shapes.back().get(), triggerSpot(i), true);
    shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f)));
    shapes.push_back(std::make_unique<btSphereShape>(0.5f));
    // Bullet wants the distance between the cap centres, not the full height: 1.2 - 2 * 0.4 = 0.4.
    shapes.push_back(std::make_unique<btCapsuleShape>(0.4f, 0.4f));
    for (int i = 0; i < kBodies; ++i) {
      btCollisionShape* s = shapes[2 + i % 3].get();
      btVector3 inertia;
      s->calculateLocalInertia(1, inertia);
      // Without a motion state, Bullet takes the starting place from m_startWorldTransform.
      btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, s, inertia);
      info.m_startWorldTransform = place(bodySpot(i));
      auto b = std::make_unique<btRigidBody>(info);
      world.addRigidBody(b.get());
      bodies.push_back(b.get());
      objects.push_back(std::move(b));
    }
  }
  ~BareScene() {
    // Members die in reverse order, objects before world, so the world must let go of them first
    // or its destructor would touch freed memory.
    for (auto& o : objects) world.removeCollisionObject(o.get());
  }
};

void BM_BareBulletStep(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto scene = std::make_unique<BareScene>();
    state.ResumeTiming();
    for (int step = 0; step < kSteps; ++step) {
      const glm::vec3 n = nudge(step);
      btRigidBody* b = scene->bodies[step % kBodies];
      b->applyCentralImpulse(btVector3(n.x, n.y, n.z));
      // An impulse alone does not wake a sleeping Bullet body.
      b->activate(true);
      // Zero substeps makes Bullet advance once by exactly kDt, with no accumulator or
      // interpolation.
      scene->world.stepSimulation(kDt, 0);
    }
    state.PauseTiming();
    scene.reset();
    state.ResumeTiming();
  }
  perStep(state);
}
BENCHMARK(BM_BareBulletStep)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
