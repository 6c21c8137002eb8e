#pragma once
// Errors are values: every fallible step returns Result<T>, whose error is the
// product's own text, made once where the failure happens and carried up unchanged.
#include <expected>
#include <string>
#include <utility>

namespace quillo {

template <class T>
using Result = std::expected<T, std::string>;
using Status = std::expected<void, std::string>;

inline std::unexpected<std::string> fail(std::string message) {
  return std::unexpected<std::string>(std::move(message));
}

}  // namespace quillo

// Unwraps a Result or returns its error from the enclosing function.
#define QUILLO_TRY(expr)                                                                   \
  ({                                                                                       \
    auto&& quillo_try_result_ = (expr);                                                    \
    if (!quillo_try_result_) return ::quillo::fail(std::move(quillo_try_result_).error()); \
    std::move(quillo_try_result_).value();                                                 \
  })

// The same for a Status, which carries no value.
#define QUILLO_TRY_STATUS(expr)                                                            \
  do {                                                                                     \
    auto&& quillo_try_status_ = (expr);                                                    \
    if (!quillo_try_status_) return ::quillo::fail(std::move(quillo_try_status_).error()); \
  } while (false)
