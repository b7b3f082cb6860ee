#include "game/houseads/json_reader.h"

#include <algorithm>

#include "engine/core/scene_loader.h"

namespace game {

namespace {
struct TooDeep {};
}  // namespace

JsonNode JsonNode::parse(const std::string& text, std::string& error) {
  // The nesting is bounded while reading: copying or comparing a deep tree would recurse that deep.
  const nlohmann::json::parser_callback_t depthLimit = [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
    if (depth > kMaxDepth) throw TooDeep{};
    return true;
  };
  auto root = std::make_shared<nlohmann::json>();
  try {
    *root = nlohmann::json::parse(text, depthLimit);
  } catch (const TooDeep&) {
    error = "the JSON is nested deeper than " + std::to_string(kMaxDepth) + " levels";
    return {};
  } catch (const nlohmann::json::parse_error& e) {
    std::string what = e.what();
    if (auto pos = what.find("syntax error"); pos != std::string::npos) what = what.substr(pos);
    error = "malformed JSON at " + engine::describeJsonPosition(text, e.byte) + ": " + what;
    return {};
  } catch (const std::exception& e) {
    error = std::string("the JSON could not be read: ") + e.what();
    return {};
  }
  nlohmann::json* top = root.get();
  return JsonNode(std::move(root), top);
}

JsonNode JsonNode::operator[](std::string_view name) const {
  if (!isObject()) return {};
  auto it = node_->find(name);
  if (it == node_->end()) return {};
  return JsonNode(root_, &*it);
}

JsonNode JsonNode::operator[](size_t index) const {
  if (!isArray() || index >= node_->size()) return {};
  return JsonNode(root_, &(*node_)[index]);
}

std::optional<std::string> JsonNode::string() const {
  if (!node_ || !node_->is_string()) return std::nullopt;
  return node_->get<std::string>();
}

std::string JsonNode::dump() const {
  if (!node_) return {};
  // A feed's text is checked as UTF-8 when parsed; replacing keeps the dump from ever throwing.
  return node_->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void JsonNode::reverseElements() {
  if (isArray()) std::reverse(node_->begin(), node_->end());
}

}  // namespace game
