#include "app/AppVersion.h"

namespace tc {
const char* appVersion() {
  return TC_VERSION;
}
}  // namespace tc
