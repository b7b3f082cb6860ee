// Every field and property that the game's components declare in their data models can be read
// by name (`expect field`, `print`), spelled exactly as the data models write them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/type_registry.h"
#include "game/game.h"

namespace {

// Compares a hand-written table of component and field names with what the game registers at run
// time. The test fills a fresh type registry, finds each row's component by name and then asks
// that type for each field. Names in the first list only have to be found, while those in the
// second must also be marked as not settable. The strings are the expected result, so odd
// spellings such as privcy_options or destoryThisTime are deliberate here and must match the
// registration letter for letter.
struct Declared {
  // The registered type name, used as the lookup key. Its case is part of it: controlHub and
  // carScript start with a small letter, BikeController with a capital.
  const char* component;
  // Only checked for being readable. The test does not ask whether these can be set, so a field
  // that must stay closed to scenes belongs in readOnly, where that is asserted.
  std::vector<const char*> names;
  // State the component keeps for itself: readable, never set by a scene.
  std::vector<const char*> readOnly;
};

// Each row gives the component, its names and its read-only names, in the order of the struct's
// members; empty braces mean that a list has no entries, as in animController, which has just the
// read-only anim. The test walks this table and not the registry, so a new component or field is
// covered only once it is entered here. Some names differ by case alone and are separate fields:
// DropDownScript has month in the first list and Month in the second, and RiderSelection has
// characterValue2 and charactervalue2.
const Declared kDeclared[] = {
    {"MainMenuManager", {"menu", "privcy_options", "PlayButtonSound"}, {"MainSound"}},
    {"MenuAppear", {"menu", "bundleId"}, {}},
    {"DataImplementer",
     {"MainCar", "PlayerCar1", "PlayerCar2", "PlayerCar3", "PlayerCar4", "PlayerCar5", "PlayerCar6", "WheelButton",
      "carSelect"},
     {}},
    {"GameManager", {"loadingPanel"}, {}},
    {"DataHandler", {"carSel"}, {}},
    {"controlHub",
     {"Vertical", "Horizontal", "VerticalMassShift", "HorizontalMassShift", "ESPMode", "rearBrakeOn", "restartBike",
      "fullRestartBike", "reverse"},
     {}},
    {"BikeController",
     {"coll_frontWheel",
      "coll_rearWheel",
      "meshFrontWheel",
      "meshRearWheel",
      "isFrontWheelInAir",
      "stiffPowerGain",
      "tmpMassShift",
      "crashed",
      "CoM",
      "normalCoM",
      "rearPendulumn",
      "steeringWheel",
      "tempSteeringWheel",
      "suspensionFront_down",
      "normalFrontSuspSpring",
      "normalRearSuspSpring",
      "forgeBlocked",
      "baseDistance",
      "wheelbarRestrictCurve",
      "tempMaxWheelAngle",
      "bikeSpeed",
      "isReverseOn",
      "frontBrakePower",
      "EngineTorque",
      "airRes",
      "MaxEngineRPM",
      "EngineRedline",
      "MinEngineRPM",
      "EngineRPM",
      "GearRatio",
      "CurrentGear",
      "EspText",
      "ESP"},
     {"wheelCCenter", "hit", "ctrlHub", "outsideControls", "m_body"}},
    {"carScript", {"wheelRR", "wheelRL", "enginePower", "go"}, {}},
    {"HelicopterCamera",
     {"PrimaryTarget", "SecondaryTarget", "distance", "height", "heightDamping", "lookAtHeight", "rotationSnapTime",
      "distanceSnapTime", "distanceMultiplier", "usedDistance", "currentRotationAngle", "LateRot", "counterRotation"},
     {"target", "parentRigidbody", "initialdistanceMultiplier", "lookAtVector", "wantedRotationAngle", "wantedHeight",
      "currentHeight", "wantedPosition", "yVelocity", "zVelocity", "perfectMouseLook", "motorbikeController", "changed",
      "prevFallen"}},
    {"MotorbikeController", {"fallen"}, {}},
    {"BikeAudio",
     {"linkToBike", "lastGear", "engineStartSound", "gearingSound", "IdleRPM", "highRPM", "skid", "isSkidingFront",
      "isSkidingRear"},
     {"highRPMAudio", "skidSound", "engineSource"}},
    {"BikeSkid",
     {"linkToBike", "skidMarkDecal"},
     {"hit", "skidMarkPos", "rotationToLastSkidmark", "lastSkidMarkPos", "relativePos"}},
    {"SkidMarksDestr", {"destoryThisTime", "alphaFade", "color"}, {"skidMat"}},
    {"animController", {}, {"anim"}},
    {"RootMotionOff", {"ColliderTestTime"}, {}},
    {"SpeedoMeterScript",
     {"mySkin", "compassTexture", "compassSize", "needleTexture", "angle", "needleSize", "screenPosX", "screenPosY",
      "halfSize", "xCenterPos", "yCenterPos", "percentage", "startingAngle", "maximumDegrees", "currentValue",
      "capValue", "playerScript"},
     {"digitOne", "digitTwo", "digitThree", "pos", "compassRect", "needleRect", "pivot"}},
    {"PlayerScript", {"oldVelocity", "newVelocity"}, {"needle"}},
    {"MotorDetails", {}, {"motorbikeController", "t1", "t2", "t3", "t4", "t5", "c1", "c2", "hit"}},
    {"RiderCrash",
     {"impactKmh", "leanLimit", "leanSeconds", "noseDownLimit", "getBackOnDelay", "riderlessCenterOfMass",
      "crashSound"},
     {"ragdoll", "riderModel", "crashCause", "crashImpactKmh", "leanTime", "restTime", "crashes", "getBackOnAsked"}},
    {"PerfectMouseLook",
     {"clampInDegrees", "sensitivity", "smoothing", "targetDirection", "targetCharacterDirection", "movement"},
     {"_mouseAbsolute", "_smoothMouse"}},
    {"keyboardControls",
     {"Backward", "Forward", "brake", "wheelie", "frontBrake"},
     {"ctrlHub", "outsideControls", "bikecontrolScript"}},
    {"mobileControls",
     {"bgImgJoyRight", "bgImgJoyLeft", "inputVector", "inputVectorLeft", "rearBrakeOn", "restartBike"},
     {"joystickImg", "joystickImgLeft", "ctrlHub", "outsideControls"}},
    {"AdmobAds_Custom",
     {"appId_Android", "banner_AndroidId", "interstitial_AndroidId", "appId_IOS", "banner_IOSId", "interstitial_IOSId",
      "customBannerSize", "bannerAdSize", "adPosition", "testAds", "_consentController", "runOnce"},
     {"instance", "_isInitialized", "bannerView", "interstitial"}},
    {"AdmobAdCall", {"loadingSceneName"}, {}},
    {"DropDownScript",
     {"month", "day", "year", "ageVarification_Pnl", "selectButton", "dateOfBirth"},
     {"Month", "Day", "Year"}},
    {"Ads",
     {"BundleID", "frontURL", "bacURL", "includedScreenIDs", "isAd1", "isAd2", "isAd3", "isAd4", "isAd5"},
     {"LimitBackAd", "Instance", "fronadReady", "backReady", "frontAdLastUpate", "backAdLastUpate", "InstalledApps",
      "MainRootNode", "BackscreenRootNode", "frontAdURL", "frontAdImgURL", "frontBannerTex", "backAdBannerURL",
      "backAdURL", "backAdTex", "UseCaching", "CachedTextures", "CachedURLs", "CacheSessionCleaned"}},
    {"Call", {"Slot_Number", "isBackAd"}, {"adTex", "shown", "timeOfUpdate"}},
    {"LoadJarClass", {}, {"act", "loaderJava", "isReady", "isLogEnabled"}},
    {"CarSelection",
     {"Bike1",      "Bike2",        "Bike3",         "Bike4",      "Bike5",      "Bike6",      "Bike7",
      "ImageLock",  "selectButton", "TotalKeysText", "InsufMoney", "BuyButton1", "BuyButton2", "BuyButton3",
      "BuyButton4", "BuyButton5",   "BuyButton6",    "BikeValue1", "BikeValue2", "BikeValue3", "BikeValue4",
      "BikeValue5", "BikeValue6",   "SpeedBar",      "BrakeBar",   "handlingbar"},
     {"TotalKeys", "PlayerCar1Value", "PlayerCar2Value", "PlayerCar3Value", "PlayerCar4Value", "PlayerCar5Value",
      "PlayerCar6Value", "SavedCar", "carSelected"}},
    {"RiderSelection",
     {"character1", "character2", "character3", "character4", "ImageLock", "selectButton", "BuyButton2", "BuyButton3",
      "BuyButton4", "characterValue2", "characterValue3", "characterValue4", "InsufMoney", "mainCamera",
      "characterSelectPnl", "bikeSelectPnl", "playerSelectButton", "TotalKeysText"},
     {"TotalKeys", "charactervalue2", "charactervalue3", "charactervalue4", "savedCharacter", "characterSelected"}},
    {"rotateCar", {"sensitivity", "target"}, {"ZoomIn", "mouseReference", "mouseOffset", "rotation", "zin", "zout"}},
    {"CameraRotate",
     {"targetObject", "targetOffset", "averageDistance", "maxDistance", "minDistance", "xSpeed", "ySpeed", "yMinLimit",
      "yMaxLimit", "zoomSpeed", "zoomDampening", "rotateOnOff"},
     {"xDeg", "yDeg", "currentDistance", "desiredDistance", "currentRotation", "desiredRotation", "rotation",
      "position", "idleTimer", "idleSmooth"}},
};

// Needs no engine and no scene, since field descriptions can be looked up without creating a
// component. For SkidMarksDestr it makes four lookups: destoryThisTime, alphaFade and color must
// exist, and skidMat must exist and refuse to be set.
TEST(RegisteredFieldsTest, EveryDeclaredNameReadsByItsExactSpelling) {
  // Local to the test, so it holds nothing but what the next call registers.
  engine::TypeRegistry types;
  // Has to come before the lookups, which would otherwise find no types.
  game::registerComponents(types);
  for (const Declared& d : kDeclared) {
    // Adds the component's name to failures inside this pass of the loop. Without it a missing
    // field such as hit, which BikeController, BikeSkid and MotorDetails all list, could not be
    // told apart.
    SCOPED_TRACE(d.component);
    const engine::TypeInfo* type = types.find(d.component);
    // The pointer is dereferenced below, so an unknown component must stop the test here. This
    // leaves the whole test and not just the row, so later rows stay unchecked until the name is
    // put right.
    ASSERT_NE(type, nullptr);
    // A missing name does not end the loop, so one run reports all the missing names of this list.
    for (const char* n : d.names) EXPECT_NE(type->field(n), nullptr) << n;
    for (const char* n : d.readOnly) {
      const engine::FieldInfo* f = type->field(n);
      // Fatal, unlike the check for the first list, because the next line reads through the
      // pointer. A missing read-only name therefore hides the results of the rows after it.
      ASSERT_NE(f, nullptr) << n;
      // Being found is not enough for this list: a field that turns settable fails here, even
      // though reading it still works.
      EXPECT_FALSE(f->settable) << n << " can be set by a scene";
    }
  }
}

}  // namespace
