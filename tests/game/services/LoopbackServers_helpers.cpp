// The loopback servers of the platform tests, built into this test executable too: the web
// server for promotion downloads and the analytics collector.
#include "tests/platform/net/LoopbackServer_helpers.cpp"
#include "tests/platform/sdk/MiniHttpServer_helpers.cpp"
#include "tests/platform/sdk/TestCollector_helpers.cpp"
