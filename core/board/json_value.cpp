#include "core/board/json_value.h"

#include <nlohmann/json.hpp>

namespace vellumar::board {

JsonValue::JsonValue() : value_(std::make_unique<nlohmann::ordered_json>()) {}
JsonValue::JsonValue(nlohmann::ordered_json value)
    : value_(std::make_unique<nlohmann::ordered_json>(std::move(value))) {}
JsonValue::JsonValue(const JsonValue& other)
    : value_(std::make_unique<nlohmann::ordered_json>(other.get())) {}
JsonValue::JsonValue(JsonValue&& other) noexcept : value_(std::move(other.value_)) {}
JsonValue& JsonValue::operator=(const JsonValue& other) {
  if (this != &other) value_ = std::make_unique<nlohmann::ordered_json>(other.get());
  return *this;
}
JsonValue& JsonValue::operator=(JsonValue&& other) noexcept {
  value_ = std::move(other.value_);
  return *this;
}
JsonValue::~JsonValue() = default;

// A moved-from value reads as null rather than crashing.
const nlohmann::ordered_json& JsonValue::get() const {
  static const nlohmann::ordered_json kNull;
  return value_ ? *value_ : kNull;
}
nlohmann::ordered_json& JsonValue::get() {
  if (!value_) value_ = std::make_unique<nlohmann::ordered_json>();
  return *value_;
}

}  // namespace vellumar::board
