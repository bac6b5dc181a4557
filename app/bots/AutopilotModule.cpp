// The bot and the scripted controls: the scenario actions `drive THROTTLE STEER` (holds the
// controls until the next drive) and `autopilot on|off`, and `--autopilot`, which turns the bot
// on from the first frame. While on, every gameplay scene gets an "autopilot" object whose
// Autopilot component rides the player's bike through the input override.
#include "app/AppModule.h"
#include "game/bots/Autopilot.h"
#include "game/play/GamePlayManager.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/input/Input.h"

namespace tc {

class AutopilotModule : public AppModule {
 public:
  bool install(AppContext& ctx, std::string&) override {
    engine_ = &ctx.engine;
    input_ = &ctx.input;
    on_ = ctx.options.autopilot;
    wallRider_ = ctx.options.wallRider;
    ctx.scenarioHooks.drive = [this](float throttle, float steer) { input_->setOverride(throttle, steer); };
    ctx.scenarioHooks.autopilot = [this](bool on) { setOn(on); };
    ctx.engine.addHook(FramePhase::BeforeFrame, [this] { tick(); });
    return true;
  }

 private:
  void setOn(bool on) {
    on_ = on;
    if (on) {
      tick();
      return;
    }
    if (Autopilot* a = Autopilot::current()) {
      // Off at once: no step of this frame may set the controls again.
      a->setEnabled(false);
      engine_->destroy(a->gameObject());
    }
    input_->clearOverride();
  }

  void tick() {
    if (!on_ || Autopilot::current()) return;
    Scene* scene = engine_->activeScene();
    if (!scene || !engine_->findObjectOfType<GamePlayManager>()) return;
    scene->createObject("autopilot").addComponent<Autopilot>().wallRider = wallRider_;
  }

  Engine* engine_ = nullptr;
  Input* input_ = nullptr;
  bool on_ = false;
  bool wallRider_ = false;
};

}  // namespace tc

using tc::AutopilotModule;
TC_REGISTER_APP_MODULE(AutopilotModule)
