/*
 * Turns numbers into text in two ways: formatFixed settles ties itself and then prints with
 * snprintf, while formatGeneral takes the shortest round-trip digits from to_chars and places the
 * decimal point by hand. Both deal with NaN and infinities before any arithmetic.
 */
#include "engine/core/format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace engine {

std::string formatFixed(double value, int decimals) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  // printf rounds an exact tie to even; the game's texts round it away from zero.
  const double scale = std::pow(10.0, decimals);
  // 0.125 with two decimals scales to 12.5, a tie, and becomes 13/100, where printf alone would
  // give 0.12. Below 1e15 a double can still hold the half.
  const double scaled = std::fabs(value) * scale;
  if (scaled < 1e15 && scaled - std::floor(scaled) == 0.5) {
    value = std::copysign((std::floor(scaled) + 1.0) / scale, value);
  }
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  std::string out = buf;
  // "-0.00" reads as "0.00".
  if (out[0] == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
  return out;
}

std::string formatInt(long long value) { return std::to_string(value); }

std::string formatGeneral(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  if (value == 0.0f) return std::signbit(value) ? "-0" : "0";
  char buf[64];
  // Gives the digits and exponent separately: 1234.5 arrives as 1.2345e+03, so digits are "12345"
  // and exponent is 3.
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
  const size_t ePos = sci.find('e');
  std::string mantissa(sci.substr(0, ePos));
  const int exponent = std::atoi(std::string(sci.substr(ePos + 1)).c_str());
  const bool negative = mantissa[0] == '-';
  if (negative) mantissa.erase(0, 1);
  std::string digits;
  for (char c : mantissa) {
    if (c != '.') digits += c;
  }
  std::string out = negative ? "-" : "";
  if (exponent < -4 || exponent >= 15) {
    out += digits[0];
    if (digits.size() > 1) out += "." + digits.substr(1);
    char e[16];
    std::snprintf(e, sizeof e, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return out + e;
  }
  // Three layouts: 0.05 (digits 5, exponent -2) needs one zero after "0.", 1200 (12, 3) needs two
  // zeros appended, and 12.5 (125, 1) is split after two digits.
  if (exponent < 0) {
    out += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  } else if (static_cast<int>(digits.size()) <= exponent + 1) {
    out += digits + std::string(static_cast<size_t>(exponent + 1) - digits.size(), '0');
  } else {
    const size_t point = static_cast<size_t>(exponent) + 1;
    out += digits.substr(0, point) + "." + digits.substr(point);
  }
  return out;
}

}  // namespace engine
