#pragma once
// Raw object pointers planted in components for tools/check_raw_pointers.py: the lines marked
// HELD must be named, and nothing else.
#include <functional>
#include <vector>

namespace tc {

class GameObject;
class Wheel;

/// A value a component holds: its fields are the component's.
struct Link {
  GameObject* to = nullptr;  // HELD
  int weight = 0;
};

class Follower : public Component {
 public:
  Ref<GameObject> fine;
  std::vector<Ref<Wheel>> wheels;
  /// Parameters, results and callbacks take pointers; they hold none.
  GameObject* aim(GameObject* at) const;
  std::function<void(GameObject*)> onHit;
  // GameObject* inComment_;
  const char* label = "GameObject* in a string;";

 private:
  struct Memory {
    Wheel* lastWheel;  // HELD
  };
  GameObject* target_ = nullptr;                    // HELD
  std::vector<Follower*> pack_;                     // HELD
  const Wheel *front_ = nullptr, *back_ = nullptr;  // HELD
  std::vector<Link> links_;
  Memory memory_;
};

class Wheel : public Follower {
  Follower* owner_{nullptr};  // HELD
};

/// Not a component: free to keep what it likes.
class Registry {
  std::vector<Wheel*> all_;
};

}  // namespace tc
