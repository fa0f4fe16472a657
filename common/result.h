// A value or the message text that says why there is none. Failures travel as such texts to the
// one place that reports them; [[nodiscard]] keeps a failure from being dropped on the way.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace pelto {

struct Failure {
  std::string message;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Failure failure) : state_(std::move(failure)) {}

  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<T>(state_); }
  const T& value() const { return std::get<T>(state_); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const std::string& error() const { return std::get<Failure>(state_).message; }

 private:
  std::variant<T, Failure> state_;
};

// For operations that only succeed or fail.
struct Done {};

}  // namespace pelto

// Propagation for functions that return a Result themselves: the failure of `expression` goes on
// to the caller unchanged, so that a chain of steps reads as the steps.
#define PELTO_RETURN_IF_ERROR(expression)                      \
  do {                                                         \
    if (auto&& pelto_result_ = (expression); !pelto_result_) { \
      return ::pelto::Failure{pelto_result_.error()};          \
    }                                                          \
  } while (false)

// `target` (a declaration or an lvalue) takes the value of `expression`; its failure goes on to
// the caller.
#define PELTO_ASSIGN_OR_RETURN(target, expression) \
  PELTO_ASSIGN_OR_RETURN_WITH(PELTO_RESULT_NAME(__LINE__), target, expression)
#define PELTO_RESULT_NAME(line) PELTO_RESULT_NAME_JOINED(pelto_result_, line)
#define PELTO_RESULT_NAME_JOINED(prefix, line) prefix##line
// `target` may be a declaration, which parentheses would break; `result` is a name made above.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define PELTO_ASSIGN_OR_RETURN_WITH(result, target, expression) \
  auto result = (expression);                                   \
  if (!result) return ::pelto::Failure{result.error()};         \
  target = std::move(result.value())
// NOLINTEND(bugprone-macro-parentheses)
