#pragma once
#include <iostream>

#include "app/AppModule.h"
#include "platform/input/Input.h"

namespace tc {

/// The controls of a replay watched in a window: P pauses and resumes, F switches between real
/// time and four times as fast. Only the pace of the loop changes, never the frames themselves,
/// so what is shown is the recorded run exactly.
class ReplayClock {
 public:
  static constexpr double kFast = 4.0;

  void install(AppContext& ctx) {
    if (ctx.options.headless) return;
    std::cout << "Replay: P pauses, F toggles " << kFast << "x speed\n";
    AppContext* c = &ctx;
    ctx.afterFrame.push_back([c] {
      if (c->input.keyPressed(Key::P)) c->hold = !c->hold;
      if (c->input.keyPressed(Key::F)) c->paceScale = c->paceScale > 1.0 ? 1.0 : kFast;
    });
  }
};

}  // namespace tc
