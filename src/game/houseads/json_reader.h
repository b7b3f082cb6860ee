#pragma once
// The little the house-ad feeds need of a JSON reader: parse a text into a tree, an object's member
// by name, an array's element count and elements, and a string value. Whatever is missing or of
// another kind reads as none, so a reader never throws on a feed's shape.

#include <cstddef>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/field_codecs.h"

namespace game {

class JsonNode {
 public:
  // None.
  JsonNode() = default;
  // The tree of `text`, or none with `error` set to the reason and where (the engine's JSON reader,
  // with its nesting limit).
  static JsonNode parse(const std::string& text, std::string& error);

  bool none() const { return node_ == nullptr; }
  explicit operator bool() const { return !none(); }
  bool isObject() const { return node_ && node_->is_object(); }
  bool isArray() const { return node_ && node_->is_array(); }

  // An object's member; none when this is no object or has no such member.
  JsonNode operator[](std::string_view name) const;
  // An array's element count; 0 when this is no array.
  size_t count() const { return isArray() ? node_->size() : 0; }
  // An array's element; none when this is no array or `index` is past its end.
  JsonNode operator[](size_t index) const;
  // The string value; none when this is no string.
  std::optional<std::string> string() const;

  // Reverses an array's elements in place, for every node of the same tree.
  void reverseElements();
  // The tree as compact JSON text; empty for none.
  std::string dump() const;

 private:
  JsonNode(std::shared_ptr<nlohmann::json> root, nlohmann::json* node) : root_(std::move(root)), node_(node) {}
  std::shared_ptr<nlohmann::json> root_;
  nlohmann::json* node_ = nullptr;
};

}  // namespace game

namespace engine {
template <>
struct FieldCodec<game::JsonNode> {
  static const char* kind() { return "JSON tree"; }
  static std::string text(const game::JsonNode& n) { return n ? n.dump() : "none"; }
  static bool equals(const game::JsonNode& n, std::string_view s) { return text(n) == s; }
  static Object* target(const game::JsonNode&) { return nullptr; }
};
}  // namespace engine
