#include "engine/core/text.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace engine {

std::string trimmed(std::string_view text) {
  constexpr std::string_view space = " \t\r\n\f\v";
  const size_t b = text.find_first_not_of(space);
  if (b == std::string_view::npos) return {};
  return std::string(text.substr(b, text.find_last_not_of(space) - b + 1));
}

std::string percentEncode(std::string_view text, std::string_view keep) {
  constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const unsigned char c : text) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '.' || c == '_' || c == '~';
    if (unreserved || keep.find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0xF];
    }
  }
  return out;
}

std::string shownUrl(std::string_view url) {
  // The authority follows "//" at the start or right after the scheme (RFC 3986, appendix B).
  size_t start = 0;
  const size_t colon = url.find(':');
  if (colon != std::string_view::npos && colon > 0 && url.find_first_of("/?#") > colon) start = colon + 1;
  if (url.substr(start, 2) != "//") return std::string(url);
  start += 2;
  const size_t end = std::min(url.find_first_of("/?#", start), url.size());
  const size_t at = url.substr(start, end - start).rfind('@');
  if (at == std::string_view::npos) return std::string(url);
  return std::string(url.substr(0, start)) + "***" + std::string(url.substr(start + at));
}

std::optional<std::string> readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}

}  // namespace engine
