/*
 * Connects component names to C++ classes in a single pass over the type registry. Most of the
 * work is a flat list of add calls; the ride, traffic, garage and options groups are handed to
 * register functions of their own, which receive the same registry. Nothing is created here and no
 * state is kept: the function only tells the registry which types exist.
 */
#include "game/game.h"

#include "engine/core/type_registry.h"
#include "game/ads/admob_ad_call.h"
#include "game/ads/admob_ads_custom.h"
#include "game/ads/consent_controller.h"
#include "game/ads/drop_down_script.h"
#include "game/ads/dropdown_stepper.h"
#include "game/bike/anim_controller.h"
#include "game/bike/autopilot.h"
#include "game/bike/bike_audio.h"
#include "game/bike/bike_controller.h"
#include "game/bike/bike_skid.h"
#include "game/bike/car_script.h"
#include "game/bike/control_hub.h"
#include "game/bike/front_wheel_contact.h"
#include "game/bike/helicopter_camera.h"
#include "game/bike/key_buttons.h"
#include "game/bike/keyboard_controls.h"
#include "game/bike/mobile_controls.h"
#include "game/bike/motor_details.h"
#include "game/bike/motorbike_controller.h"
#include "game/bike/perfect_mouse_look.h"
#include "game/bike/player_script.h"
#include "game/bike/player_target.h"
#include "game/bike/rider_crash.h"
#include "game/bike/root_motion_off.h"
#include "game/bike/skid_marks_destr.h"
#include "game/bike/speedo_meter_script.h"
#include "game/flow/data_handler.h"
#include "game/flow/data_implementer.h"
#include "game/flow/game_manager.h"
#include "game/flow/loading_bar.h"
#include "game/flow/main_menu_manager.h"
#include "game/flow/menu_appear.h"
#include "game/flow/music.h"
#include "game/flow/next_load.h"
#include "game/garage/garage_components.h"
#include "game/houseads/ads.h"
#include "game/houseads/call.h"
#include "game/houseads/load_jar_class.h"
#include "game/options/options_components.h"
#include "game/ride/ride_components.h"
#include "game/traffic/traffic_components.h"
#include "game/world/camera_drift.h"
#include "game/world/spinner.h"
#include "game/world/texture_tiling.h"

namespace game {

// The template argument picks the class and the string is the name that scenes refer to. The two
// are spelt alike here, but only the string ties a scene to its component: a class can be renamed
// freely as long as its string stays, while a changed string no longer matches the scenes that use
// the old one.
void registerComponents(engine::TypeRegistry& types) {
  types.add<NextLoad>("NextLoad");
  types.add<Music>("Music");
  types.add<DataHandler>("DataHandler");
  types.add<DataImplementer>("DataImplementer");
  types.add<GameManager>("GameManager");
  types.add<MainMenuManager>("MainMenuManager");
  types.add<MenuAppear>("MenuAppear");
  types.add<LoadingBar>("LoadingBar");
  // Some names start with a small letter, as their classes do; keep that spelling in the string.
  types.add<controlHub>("controlHub");
  types.add<BikeController>("BikeController");
  types.add<MotorbikeController>("MotorbikeController");
  types.add<carScript>("carScript");
  types.add<keyboardControls>("keyboardControls");
  types.add<mobileControls>("mobileControls");
  types.add<HelicopterCamera>("HelicopterCamera");
  types.add<PerfectMouseLook>("PerfectMouseLook");
  types.add<PlayerTarget>("PlayerTarget");
  types.add<RiderCrash>("RiderCrash");
  types.add<KeyButtons>("KeyButtons");
  types.add<ControlMode>("ControlMode");
  types.add<Autopilot>("Autopilot");
  types.add<BikeAudio>("BikeAudio");
  types.add<BikeSkid>("BikeSkid");
  types.add<SkidMarksDestr>("SkidMarksDestr");
  types.add<SpeedoMeterScript>("SpeedoMeterScript");
  types.add<PlayerScript>("PlayerScript");
  types.add<MotorDetails>("MotorDetails");
  types.add<FrontWheelContact>("FrontWheelContact");
  types.add<animController>("animController");
  types.add<RootMotionOff>("RootMotionOff");
  types.add<Ads>("Ads");
  types.add<Call>("Call");
  types.add<LoadJarClass>("LoadJarClass");
  types.add<AdmobAds_Custom>("AdmobAds_Custom");
  types.add<ConsentController>("ConsentController");
  types.add<AdmobAdCall>("AdmobAdCall");
  types.add<DropDownScript>("DropDownScript");
  types.add<DropdownStepper>("DropdownStepper");
  types.add<TextureTiling>("TextureTiling");
  types.add<CameraDrift>("CameraDrift");
  // The group functions take the registry by reference and add to it directly, so their types end
  // up beside the ones listed here.
  registerRideComponents(types);
  registerTrafficComponents(types);
  types.add<Spinner>("Spinner");
  // Brings in CarSelection, RiderSelection, rotateCar, CameraRotate and Turntable. A new garage
  // component belongs in that function, and its header is then not needed in this file.
  registerGarageComponents(types);
  registerOptionsComponents(types);
}

}  // namespace game
