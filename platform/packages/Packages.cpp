// Registration of the bike package's rider animation switch, which has no behaviour of its own.
#include "platform/core/ClassRegistry.h"
#include "platform/packages/BikeController.h"

using namespace tc;
TC_REGISTER_COMPONENT(BikeRiderAnimation, { c.field("handPlacement", &BikeRiderAnimation::handPlacement); })
