/*
 * Registers the list of story shots as a field so that content can fill it.
 */
#include "game/world/CutScenes.h"

#include "platform/core/ClassRegistry.h"

using namespace tc;
TC_REGISTER_COMPONENT(CutScenes, { c.field("scenes", &CutScenes::scenes); })
