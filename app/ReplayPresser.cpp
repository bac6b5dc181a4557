/*
 * Registers ReplayPresser with the class registry, passing an empty list.
 */
#include "app/ReplayPresser.h"

#include "platform/core/ClassRegistry.h"

using tc::ReplayPresser;
TC_REGISTER_COMPONENT(ReplayPresser, {})
