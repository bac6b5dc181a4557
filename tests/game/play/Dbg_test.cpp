#include <gtest/gtest.h>
#include <cstdio>
#include "game/play/Autopilot.h"
#include "game/play/GamePlayManager.h"
#include "platform/packages/BikeController.h"
#include "support/GameFixture.h"
namespace tc::test {
class DbgT : public GameFixture {};
TEST_F(DbgT, Ride8) {
  Options o; o.level = 8; o.rider = 1; o.autopilot = true; launch(o);
  for (int i = 0; i < 60; ++i) {
    runFor(1.0);
    auto* g = engine().findObjectOfType<GamePlayManager>();
    auto* b = g->player->getComponent<BikeController>();
    auto p = g->player->transform().position();
    auto* a = Autopilot::current();
    printf("t=%d pos=%.1f,%.2f,%.1f speed=%.1f th=%.2f st=%.2f goal=%s crash=%d\n", i+1, p.x, p.y, p.z, b->speed(), a ? a->command().throttle : -9, a ? a->command().steer : -9, a && a->goal() ? a->goal()->name().c_str() : "-", b->crash);
  }
}
}
