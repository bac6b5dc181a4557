#include "platform/anim/Animator.h"

#include "platform/core/ClassRegistry.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"

namespace tc {

void Animator::setBool(const std::string& n, bool v) {
  bools_[n] = v;
}

bool Animator::getBool(const std::string& n) const {
  auto it = bools_.find(n);
  return it != bools_.end() && it->second;
}

void Animator::update() {
  playTime_ += Time::deltaTime() * speed;
  for (auto& c : gameObject().components())
    if (auto* l = dynamic_cast<AnimatorIKListener*>(c.get()); l && c->isActiveAndEnabled())
      l->onAnimatorIK(0);
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(Animator,
                      { c.field("speed", &Animator::speed).field("humanoid", &Animator::humanoid); })
