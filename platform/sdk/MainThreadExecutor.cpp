/*
 * Forwards an action meant for the main thread to the network currently running.
 */
#include "platform/sdk/MainThreadExecutor.h"

#include "platform/sdk/AdNetworkOne.h"

namespace tc::sdk {

void MainThreadExecutor::executeInUpdate(std::function<void()> action) {
  AdNetworkOne::require().executeInUpdate(std::move(action));
}

}  // namespace tc::sdk
