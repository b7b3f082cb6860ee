#include "engine/core/json_text.h"

#include "engine/core/text.h"

namespace engine {

namespace {

using nlohmann::json;

// Feeds nlohmann's own tree builder, but refuses the first level past the limit. Its reader keeps
// its own stack rather than recursing, so stopping here bounds every later walk over the tree. A
// fault's place and reason are kept instead of thrown.
class LimitedReader {
 public:
  explicit LimitedReader(json& result) : dom_(result, /*allow_exceptions=*/false) {}

  bool null() { return dom_.null(); }
  bool boolean(bool v) { return dom_.boolean(v); }
  bool number_integer(json::number_integer_t v) { return dom_.number_integer(v); }
  bool number_unsigned(json::number_unsigned_t v) { return dom_.number_unsigned(v); }
  bool number_float(json::number_float_t v, const json::string_t& s) { return dom_.number_float(v, s); }
  bool string(json::string_t& v) { return dom_.string(v); }
  bool binary(json::binary_t& v) { return dom_.binary(v); }
  bool start_object(std::size_t n) { return enter() && dom_.start_object(n); }
  bool key(json::string_t& k) { return dom_.key(k); }
  bool end_object() {
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t n) { return enter() && dom_.start_array(n); }
  bool end_array() {
    --depth_;
    return dom_.end_array();
  }
  template <class Exception>
  bool parse_error(std::size_t position, const std::string& lastToken, const Exception& ex) {
    position_ = position;
    lastToken_ = lastToken;
    id_ = ex.id;
    what_ = ex.what();
    return false;
  }

  bool tooDeep() const { return tooDeep_; }
  size_t position() const { return position_; }
  const std::string& lastToken() const { return lastToken_; }
  int id() const { return id_; }
  const std::string& what() const { return what_; }

 private:
  bool enter() {
    if (++depth_ <= kJsonMaxDepth) return true;
    tooDeep_ = true;
    return false;
  }

  nlohmann::detail::json_sax_dom_parser<json> dom_;
  int depth_ = 0;
  bool tooDeep_ = false;
  size_t position_ = 0;
  std::string lastToken_;
  int id_ = 0;
  std::string what_;
};

// The 1-based position of the bracket that opens nesting level `level`. Only called once the
// reader has accepted the text up to that bracket, so the text before it is valid JSON (with
// comments, perhaps) and counting brackets outside strings and comments finds it.
size_t positionOfLevel(std::string_view text, int level) {
  int depth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i)
        if (text[i] == '\\') ++i;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      i = text.find("*/", i + 2);
      if (i == std::string_view::npos) break;
      ++i;
    } else if (c == '[' || c == '{') {
      if (++depth == level) return i + 1;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return text.size();
}

// The reason quotes the text it stopped at: keep an error line short and printable whatever the
// input held.
std::string printable(std::string_view text) {
  constexpr size_t kMaxLength = 300;
  constexpr char hex[] = "0123456789abcdef";
  std::string out;
  for (const unsigned char c : text.substr(0, kMaxLength)) {
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 0xF];
    }
  }
  if (text.size() > kMaxLength) out += "...";
  return out;
}

// nlohmann's message without its "[json.exception.…] parse error at line …, column …: " lead,
// which the caller gives in its own words.
std::string reasonOf(const LimitedReader& r) {
  if (r.id() == 406) return "the number " + printable(r.lastToken()) + " is beyond the range of a double";
  std::string what = r.what();
  if (const size_t lead = what.find("] "); lead != std::string::npos) what.erase(0, lead + 2);
  if (what.starts_with("parse error"))
    if (const size_t colon = what.find(": "); colon != std::string::npos) what.erase(0, colon + 2);
  return printable(what);
}

}  // namespace

std::string describeJsonPosition(std::string_view text, size_t bytePosition) {
  size_t line = 1, col = 1;
  for (size_t i = 0; i < text.size() && i + 1 < bytePosition; ++i) {
    if (text[i] == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

std::optional<json> parseJson(std::string_view text, std::string_view source, std::string& error,
                              JsonComments comments) {
  const std::string lead = source.empty() ? std::string() : std::string(source) + ": ";
  json result;
  LimitedReader reader(result);
  try {
    if (json::sax_parse(text.begin(), text.end(), &reader, nlohmann::json::input_format_t::json, /*strict=*/true,
                        comments == JsonComments::Allowed))
      return result;
  } catch (const std::exception& e) {
    // Not a fault of the text's syntax (memory, most likely); still no reason to stop the game.
    error = lead + "cannot read the JSON: " + e.what();
    return std::nullopt;
  }
  if (reader.tooDeep()) {
    error = lead + "malformed JSON at " + describeJsonPosition(text, positionOfLevel(text, kJsonMaxDepth + 1)) +
            ": nested deeper than " + std::to_string(kJsonMaxDepth) + " levels";
  } else {
    // A number's fault is found once the whole number is read: point at its first character.
    const size_t at = reader.id() == 406 && reader.position() >= reader.lastToken().size()
                          ? reader.position() - reader.lastToken().size() + 1
                          : reader.position();
    error = lead + "malformed JSON at " + describeJsonPosition(text, at) + ": " + reasonOf(reader);
  }
  return std::nullopt;
}

std::optional<json> readJsonFile(const std::filesystem::path& file, std::string_view source, std::string& error,
                                 JsonComments comments) {
  const std::optional<std::string> text = readFile(file);
  if (!text) {
    error = std::string(source.empty() ? file.string() : std::string(source)) + ": cannot read the file";
    return std::nullopt;
  }
  return parseJson(*text, source.empty() ? file.string() : source, error, comments);
}

}  // namespace engine
