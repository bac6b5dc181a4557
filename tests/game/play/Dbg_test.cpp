/*
 * Rides one level on autopilot and prints the bike's state with the obstacles near it, for reading
 * by eye; it holds no expectations. LV gives the level and FROM the seconds to ride before
 * printing starts, and both must be set in the environment.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include "game/play/Autopilot.h"
#include "game/play/GamePlayManager.h"
#include "platform/packages/BikeController.h"
#include "platform/physics/Collider.h"
#include "support/GameFixture.h"
namespace tc::test {
class DbgT : public GameFixture {};
TEST_F(DbgT, Ride) {
  int lv = atoi(getenv("LV")); double from = atof(getenv("FROM"));
  Options o; o.level = lv; o.rider = 1; o.autopilot = true; launch(o);
  runFor(from);
  // 40 samples 0.125 s apart cover 5 seconds of riding.
  for (int i = 0; i < 40; ++i) {
    runFor(0.125);
    auto* g = engine().findObjectOfType<GamePlayManager>();
    auto* b = g->player->getComponent<BikeController>();
    auto p = g->player->transform().position();
    auto* a = Autopilot::current();
    std::string near;
    // Lists active obstacles and enemies within 30 units; the size is the box collider's times the
    // world scale, or 0 without one.
    engine().activeScene()->forEach([&](GameObject& ob){ if ((ob.compareTag("obstacle")||ob.compareTag("Enemy")) && ob.activeInHierarchy() && glm::distance(ob.transform().position(), p) < 30) { auto q = ob.transform().position(); auto* bc = ob.getComponent<BoxCollider>(); auto sc = ob.transform().lossyScale(); char buf[200]; snprintf(buf, sizeof buf, " %s@%.1f,%.1f,%.1f size=%.1fx%.1fx%.1f", ob.name().c_str(), q.x, q.y, q.z, bc?bc->size.x*sc.x:0, bc?bc->size.y*sc.y:0, bc?bc->size.z*sc.z:0); near += buf; } });
    // A throttle or steer of -9 means there is no autopilot.
    printf("t=%.2f pos=%.1f,%.1f speed=%.1f th=%.2f st=%.2f goal=%s%s\n", now(), p.x, p.z, b->speed(), a ? a->command().throttle : -9, a ? a->command().steer : -9, a && a->goal() ? a->goal()->name().c_str() : "-", near.c_str());
  }
}
}
