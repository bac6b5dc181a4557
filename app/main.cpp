/*
 * Turns the command line into options, settles whether a window can open, and gives the options to
 * the game object, whose run() supplies the exit status. The display check comes before
 * construction because it may switch the run to headless.
 */
#include <cstdlib>
#include <iostream>

#include "app/GameApp.h"
#include "app/Options.h"

int main(int argc, char** argv) {
  tc::Options options;
  // A status that is present ends the process, even when its value is 0.
  if (auto status = tc::parseOptions(argc, argv, options)) return *status;
  if (!options.headless && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    // Over ssh or in a container: a headless run only makes sense when something ends it.
    const bool ends = options.seconds || !options.script.empty() || options.autoplay ||
                      !options.replay.empty() || !options.verifyReplay.empty();
    if (!ends) {
      std::cerr << "No display found, so no window can open. Without one you can watch the bot play:\n"
                   "  ./run                          (from the source tree: a headless demo)\n"
                   "  throttle --headless --autoplay --demo\n"
                   "or run headless for a while: throttle --headless --seconds S [--trace FILE].\n";
      return 2;
    }
    std::cerr << "No display found: running headless.\n";
    options.headless = true;
  }
  tc::GameApp app(std::move(options));
  return app.run();
}
