#pragma once
// A reader of JSON events that accepts every value and keeps nothing: the base of the passes
// that only look for one thing in a text (a fault, a key given twice) without building it.
#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

namespace vellumar::workspace {

template <class Json>
struct JsonSaxAccept : nlohmann::json_sax<Json> {
  using Base = nlohmann::json_sax<Json>;
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(typename Base::number_integer_t) override { return true; }
  bool number_unsigned(typename Base::number_unsigned_t) override { return true; }
  bool number_float(typename Base::number_float_t, const typename Base::string_t&) override { return true; }
  bool string(typename Base::string_t&) override { return true; }
  bool binary(typename Base::binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(typename Base::string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }
};

}  // namespace vellumar::workspace
