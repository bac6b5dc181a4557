// The game as a child process, shared with the long runs.
#include "tests/long/GameProcess_helpers.cpp"
