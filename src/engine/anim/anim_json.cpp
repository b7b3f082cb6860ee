/*
 * Reads an animation file into a JSON tree, or returns nothing and leaves one message that starts
 * with the shown name. A parser callback caps the nesting during the parse, and parse failures end
 * as text here instead of reaching the caller as exceptions.
 */
#include "engine/anim/anim_json.h"

#include "engine/core/scene_loader.h"
#include "engine/core/text.h"

namespace engine {

namespace {
struct TooDeep {};
}  // namespace

std::optional<nlohmann::json> readAnimationJson(const std::filesystem::path& file, const std::string& shown,
                                                std::string& error) {
  const std::optional<std::string> text = readFile(file);
  if (!text) {
    error = shown + ": cannot read the file";
    return std::nullopt;
  }
  // Refused while it is read, so that nothing walking the tree later recurses any deeper.
  auto limit = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
    // Throwing ends the parse at once; returning false would only discard this value and read on.
    if (depth > kAnimJsonMaxDepth &&
        (event == nlohmann::json::parse_event_t::object_start || event == nlohmann::json::parse_event_t::array_start))
      throw TooDeep{};
    return true;
  };
  try {
    return nlohmann::json::parse(*text, limit, true, /*ignore_comments=*/true);
  } catch (const nlohmann::json::parse_error& e) {
    std::string what = e.what();
    // Cuts the library's own prefix, since the message already gives the position worked out from
    // the byte offset.
    if (auto pos = what.find("syntax error"); pos != std::string::npos) what = what.substr(pos);
    error = shown + ": malformed JSON at " + describeJsonPosition(*text, e.byte) + ": " + what;
  } catch (const TooDeep&) {
    error = shown + ": malformed JSON: nested deeper than " + std::to_string(kAnimJsonMaxDepth) + " levels";
  } catch (const std::exception& e) {
    error = shown + ": malformed JSON: " + e.what();
  }
  return std::nullopt;
}

}  // namespace engine
