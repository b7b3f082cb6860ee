#include "app/demo.h"

namespace app {

std::string demoScript() {
  return R"(# Splash: the menu comes 8 s after start.
wait 8.5
expect scene Menu
# The ride button leads to the garage.
call MainMenuButton Environment
wait 2.5
expect scene Selection
# Into the ride, a short one, and back to the menu.
call MainMenuButton GamePlay
wait 2.5
expect scene GamePlay
wait 10
call Pause true
call MainMenuButton MainMenu
wait 2.5
expect scene Menu
print store
)";
}

}  // namespace app
