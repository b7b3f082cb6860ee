#pragma once
// The game in a desktop window: SDL events in, frames of real time (at most 0.1 s, so that a
// stall does not throw the physics), the picture drawn with OpenGL and swapped to the screen.
//
// With a script (options.script) the run is driven as a headless script run is, with the same
// 1/60 s frames, so its checks hold and any moment of any scene can be pictured; it ends when
// the script ends. Screenshots (options.screenshots) are taken on the first frame at or after
// their game time (or their real time while the game clock stands still), and the run ends
// after the last one.

#include <iosfwd>

#include "app/options.h"

namespace engine {
class Engine;
}

namespace app {

// Runs until the window closes, the game quits, Ctrl+C, the script ends or the last
// screenshot is taken. Returns 0 then; 1 when the window or its OpenGL context cannot be made,
// the script fails or a screenshot cannot be written; 2 when the script cannot be read.
int runWindowedLoop(engine::Engine& engine, const Options& options, std::ostream& out, std::ostream& err);

}  // namespace app
