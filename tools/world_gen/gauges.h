#pragma once
// The analogue speedometer's dial and needle, and the tyre mark the bikes leave on the road.

#include "image.h"

namespace world_gen {

// 0 to 240 over 240 degrees, the needle's pivot at the centre; a window below it for the digits.
Image speedoDial();
// Pointing up; its pivot is 0.51 of the width across and 0.83 of the height down.
Image speedoNeedle();
// A stretch of rubber on the road: across the tyre in x, along the mark in y.
Image skidMark();

}  // namespace world_gen
