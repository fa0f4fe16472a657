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
