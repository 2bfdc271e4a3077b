#pragma once
// A free JSON value held inside a record, so that headers need not include the JSON library.
// Copying copies the value; a default one is null.
#include <memory>
#include <nlohmann/json_fwd.hpp>

namespace vellumar::board {

class JsonValue {
 public:
  JsonValue();
  explicit JsonValue(nlohmann::ordered_json value);
  JsonValue(const JsonValue& other);
  JsonValue(JsonValue&& other) noexcept;
  JsonValue& operator=(const JsonValue& other);
  JsonValue& operator=(JsonValue&& other) noexcept;
  ~JsonValue();

  const nlohmann::ordered_json& get() const;
  nlohmann::ordered_json& get();

 private:
  std::unique_ptr<nlohmann::ordered_json> value_;
};

}  // namespace vellumar::board
