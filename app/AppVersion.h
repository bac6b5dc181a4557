/*
 * Gives callers the version text that the build supplies as TC_VERSION.
 */
#pragma once
namespace tc {
const char* appVersion();
}
