#include "app/shell/arg_decode.h"

#include <fmt/format.h>

namespace vellumar::app {
namespace {

std::string_view expected_word(ArgType type) {
  switch (type) {
    case ArgType::Text: return "글";
    case ArgType::OptText: return "글 또는 null";
    case ArgType::Bool: return "참·거짓";
    case ArgType::Object: return "묶음(객체)";
    case ArgType::OptObject: return "묶음(객체) 또는 null";
    case ArgType::TextList: return "글 목록";
    case ArgType::TextPairs: return "글 두 개짜리 짝의 목록";
  }
  return "";
}

std::string_view seen_word(const Json& v) {
  if (v.is_null()) return "null";
  if (v.is_string()) return "글";
  if (v.is_boolean()) return "참·거짓";
  if (v.is_number()) return "수";
  if (v.is_array()) return "목록";
  if (v.is_object()) return "묶음(객체)";
  return "알 수 없는 값";
}

bool fits(ArgType type, const Json& v) {
  switch (type) {
    case ArgType::Text: return v.is_string();
    case ArgType::OptText: return v.is_string() || v.is_null();
    case ArgType::Bool: return v.is_boolean();
    case ArgType::Object: return v.is_object();
    case ArgType::OptObject: return v.is_object() || v.is_null();
    case ArgType::TextList:
      if (!v.is_array()) return false;
      for (const Json& e : v)
        if (!e.is_string()) return false;
      return true;
    case ArgType::TextPairs:
      if (!v.is_array()) return false;
      for (const Json& e : v)
        if (!e.is_array() || e.size() != 2 || !e[0].is_string() || !e[1].is_string()) return false;
      return true;
  }
  return false;
}

}  // namespace

Result<void> decode_args(const CommandRow& row, const Json& args) {
  static const Json kEmpty = Json::object();
  const Json& obj = args.is_object() ? args : kEmpty;
  for (const ArgSpec& spec : row.args) {
    auto it = obj.find(std::string(spec.key));
    if (it == obj.end()) {
      if (spec.type == ArgType::OptText || spec.type == ArgType::OptObject) continue;
      return fail(fmt::format("명령 {} 의 인자 {} 를 읽지 못했습니다: 값이 없습니다", row.name,
                              spec.key));
    }
    if (!fits(spec.type, *it))
      return fail(fmt::format("명령 {} 의 인자 {} 를 읽지 못했습니다: {} 이(가) 와야 하는데 {} 이(가) 왔습니다",
                              row.name, spec.key, expected_word(spec.type),
                              spec.type == ArgType::TextList && it->is_array()
                                  ? std::string_view("글이 아닌 것이 든 목록")
                              : spec.type == ArgType::TextPairs && it->is_array()
                                  ? std::string_view("짝이 아닌 것이 든 목록")
                                  : seen_word(*it)));
  }
  return {};
}

}  // namespace vellumar::app
