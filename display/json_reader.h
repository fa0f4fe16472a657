// Reads one JSON text and hands its parts, in order, to a handler that may refuse any of them.
// Every fault, the reader's own and the handler's, comes back as "{} at line {} column {}", so
// that the person fixing the file knows where to look.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "result.h"

namespace pelto {

struct JsonScalar {
  enum class Kind { null, boolean, integer, number, string };
  Kind kind = Kind::null;
  bool boolean = false;
  // For an integer (a number written without fraction or exponent): its value when it lies
  // between 0 and 2^64 - 1.
  std::optional<std::uint64_t> natural;
  // A number as written, or the decoded content of a string.
  std::string text;
};

// The events of one JSON value. Each returns the description of a fault, or nothing to go on.
class JsonHandler {
 public:
  virtual std::optional<std::string> scalar(const JsonScalar& value) = 0;
  virtual std::optional<std::string> begin_object() = 0;
  virtual std::optional<std::string> key(const std::string& name) = 0;
  virtual std::optional<std::string> begin_array() = 0;
  virtual std::optional<std::string> end() = 0;

 protected:
  ~JsonHandler() = default;
};

// Objects and arrays nested deeper than this are a fault rather than a risk to the stack of
// whoever walks them.
inline constexpr int kMaxJsonNesting = 128;

// The whole text must be one value with nothing but white space around it. A byte-order mark is
// not skipped. The text must be valid UTF-8.
Result<Done> read_json(std::string_view text, JsonHandler& handler);

}  // namespace pelto
