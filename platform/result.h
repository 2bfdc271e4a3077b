#pragma once
// Errors are values: the error text is the exact Korean message the user sees.
#include <expected>
#include <string>
#include <utility>

namespace vellumar {

template <class T>
using Result = std::expected<T, std::string>;

inline std::unexpected<std::string> fail(std::string message) {
  return std::unexpected<std::string>(std::move(message));
}

namespace detail {
template <class T>
T take_value(std::expected<T, std::string>&& r) { return std::move(*r); }
inline void take_value(std::expected<void, std::string>&&) {}
}  // namespace detail

}  // namespace vellumar

// Unwraps a Result inside a function returning Result: yields the value, or returns the error.
#define TRY(expr)                                                              \
  ({                                                                           \
    auto&& try_result_ = (expr);                                               \
    if (!try_result_) return ::vellumar::fail(std::move(try_result_).error()); \
    ::vellumar::detail::take_value(std::move(try_result_));                    \
  })
