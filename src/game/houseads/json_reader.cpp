/*
 * Wraps an nlohmann tree in small handles that share ownership of its root, so a node outlives the
 * node it was taken from. Lookups test the kind first and answer none on a mismatch, which lets
 * them be chained without checks in between.
 */
#include "game/houseads/json_reader.h"

#include <algorithm>

#include "engine/core/json_text.h"

namespace game {

JsonNode JsonNode::parse(const std::string& text, std::string& error) {
  std::optional<nlohmann::json> tree = engine::parseJson(text, "", error);
  if (!tree) return {};
  auto root = std::make_shared<nlohmann::json>(std::move(*tree));
  // Taken before `root` is moved, as the order in which call arguments are evaluated is
  // unspecified.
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

// Nodes point at array positions, so an element node taken earlier reads a different value
// afterwards.
void JsonNode::reverseElements() {
  if (isArray()) std::reverse(node_->begin(), node_->end());
}

}  // namespace game
