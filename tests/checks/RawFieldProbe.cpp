// A component registering a field of the type PROBE picks: raw object pointers (1, 2) must stop
// the compiler with a message naming Ref; references (3, the control) must compile.
#include <vector>

#include "platform/core/ClassRegistry.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tc {

struct ProbeOther : Component {};

struct Probe : Component {
#if PROBE == 1
  GameObject* field = nullptr;
#elif PROBE == 2
  std::vector<ProbeOther*> field;
#else
  Ref<GameObject> field;
  std::vector<Ref<ProbeOther> > others;
#endif
};

}  // namespace tc

using tc::Probe;
TC_REGISTER_COMPONENT(Probe, {
  c.field("field", &Probe::field);
#if PROBE == 3
  c.field("others", &Probe::others);
#endif
});
