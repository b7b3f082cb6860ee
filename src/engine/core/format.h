#pragma once
// Number texts as the game shows and logs them.

#include <string>

namespace engine {

// Fixed-point with `decimals` digits, halves away from zero on the decimal value ("f2": 3.5 -> "3.50").
std::string formatFixed(double value, int decimals);
// Plain decimal integer: no group separators, minus sign if negative (format "0").
std::string formatInt(long long value);
// The general float form: the shortest text that reads back to the same float; scientific
// notation ("1E-05", "1.5E+20") below 1e-4 or from 1e15 on, "NaN", "Infinity", "-Infinity".
std::string formatGeneral(float value);

}  // namespace engine
