/*
 * Holds the demo's whole course as one fixed text, which the runner hands to the script driver in
 * a headless run without a script file. The driver splits the text into lines and runs them from
 * the top, and a line that fails ends the demo. The order matters, as a check looks at the state
 * that the waits before it have led to.
 */
#include "app/demo.h"

namespace app {

// Each form is answered only when it is shown, so the demo also runs to its end in a data
// directory that a run before it has used (--data-dir).
std::string demoScript() {
  // The waits must outlast what they wait for: 2 and 6.5 seconds make 8.5, half a second past the
  // menu's arrival, so a slower splash needs a longer wait here.
  return R"(# The splash asks for ad consent; the newcomer accepts. The menu comes 8 s after start.
wait 2
consent accept if shown
wait 6.5
expect scene Menu
# The age gate: born 7 March 1990. The menu loads again 8 s after the answer.
if active AgeGate/Panel choose DropDownScript.month 3
if active AgeGate/Panel choose DropDownScript.day 7
if active AgeGate/Panel choose DropDownScript.year 41
if active AgeGate/Panel call SelectButton
wait 8.2
expect scene Menu
# The full-screen ad that follows the answer (on a later launch, the splash's) is closed once
# its countdown has run.
wait 3
ad close if shown
expect adshowing false
# The ride button leads to the garage.
call MainMenuButton Environment
wait 2.5
expect scene Selection
# The free bike is on show: its select button leads to the rider page, whose RIDE starts the ride.
call CharacterSelectButton
wait 4.2
expect active Canvas/RiderPanel true
# Into the ride: the autopilot rides the real bike up the start street, collecting the keys on
# it, over the middle jump of the canal, and on to the far end; then back to the menu.
call MainMenuButton GamePlay
wait 2.5
expect scene GamePlay
set Autopilot.waypoints [[0, 0, 120], [0, 0, 258]]
set Autopilot.loop false
set Autopilot.cruiseKmh 100
set Autopilot.engaged true
wait 20
print BikeController.bikeSpeed
print MotorbikeController.fallen
print CollectingPoint.Keys
print missionComplete.bestJump
expect store KeysCollected >= 1
expect store height > 0
call Pause true
call MainMenuButton MainMenu
wait 2.5
expect scene Menu
print store
)";
}

}  // namespace app
