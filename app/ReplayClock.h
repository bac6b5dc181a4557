#pragma once
#include <functional>

#include "app/AppModule.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"

namespace tc {

/// The controls of a replay watched in a window (from the command line or "Watch replay"): P pauses and
/// resumes, F switches between real time and four times as fast. Only the pace of the loop changes, never the
/// frames themselves, so what is shown is the recorded run exactly.
class ReplayClock {
 public:
  static constexpr double kFast = 4.0;

  /// `playing` tells whether a replay is being shown; outside one the keys do nothing and the
  /// loop runs at real time again.
  void install(AppContext& ctx, std::function<bool()> playing) {
    if (ctx.options.headless) return;
    AppContext* c = &ctx;
    ctx.engine.addHook(FramePhase::AfterFrame, [c, playing = std::move(playing)] {
      if (!playing()) {
        c->hold = false;
        c->paceScale = 1.0;
        return;
      }
      if (c->input.keyPressed(Key::P)) c->hold = !c->hold;
      if (c->input.keyPressed(Key::F)) c->paceScale = c->paceScale > 1.0 ? 1.0 : kFast;
    });
  }
};

}  // namespace tc
