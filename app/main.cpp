/*
 * Turns the command line into options and runs the game, whose result becomes the exit code.
 */
#include <cstdlib>
#include <iostream>

#include "app/GameApp.h"
#include "app/Options.h"

int main(int argc, char** argv) {
  tc::Options options;
  // A status returned here ends the program before any game is built.
  if (auto status = tc::parseOptions(argc, argv, options)) return *status;
  if (!options.headless && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    std::cerr << "No display found: running headless.\n";
    options.headless = true;
  }
  tc::GameApp app(std::move(options));
  return app.run();
}
