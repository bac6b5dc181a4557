// The analytics collector of the platform tests, built into the long runs too.
#include "tests/platform/sdk/MiniHttpServer_helpers.cpp"
#include "tests/platform/sdk/TestCollector_helpers.cpp"
