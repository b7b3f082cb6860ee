#include "engine/core/log.h"

#include <cstdio>

namespace engine {

namespace {

// Characters that end a URL's authority where URLs sit inside other text: the path, query and
// fragment marks, and everything that a URL cannot hold unescaped.
bool endsAuthority(unsigned char c) {
  if (c <= 0x20 || c == 0x7f) return true;
  for (const char mark : std::string_view("/?#\"<>\\^`{|}"))
    if (c == static_cast<unsigned char>(mark)) return true;
  return false;
}

// Every "scheme://user:password@host" in the text becomes "scheme://***@host", wherever the URL
// came from (a feed, a scene file, an error text of a library).
std::string withoutUrlCredentials(std::string_view text) {
  std::string out;
  size_t done = 0;
  size_t from = 0;
  for (size_t mark; (mark = text.find("://", from)) != std::string_view::npos;) {
    const size_t start = mark + 3;
    size_t end = start;
    while (end < text.size() && !endsAuthority(static_cast<unsigned char>(text[end]))) ++end;
    from = start;
    const size_t at = text.substr(start, end - start).rfind('@');
    if (at == std::string_view::npos) continue;
    out.append(text.substr(done, start - done)).append("***");
    done = from = start + at;
  }
  if (done == 0) return std::string(text);
  out.append(text.substr(done));
  return out;
}

// Control characters written out as escapes, so that no text from outside can start a line of
// its own or steer a terminal; everything else, UTF-8 included, stays as it is.
std::string withEscapedControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  char escape[8];
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      out += escape;
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80) {
      // The C1 controls, U+0080 to U+009F, among them the next-line mark U+0085.
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned char>(text[++i]));
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

void Log::write(LogLevel level, std::string_view text) {
  LogLine line{level, withEscapedControls(withoutUrlCredentials(text))};
  for (auto& sink : sinks_) sink(line);
  if (capture_) lines_.push_back(std::move(line));
}

size_t Log::count(std::string_view text) const {
  size_t n = 0;
  for (const auto& l : lines_) n += l.text == text ? 1 : 0;
  return n;
}

}  // namespace engine
