#include "display/config/display_config.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "common/json_reader.h"
#include "common/utf8.h"

namespace pelto {

namespace {

using Kind = JsonScalar::Kind;

// Values are quoted in fault descriptions; a runaway value must not flood the message box.
std::string abbreviated(std::string_view text) {
  constexpr size_t kMost = 40;
  if (text.size() <= kMost) return std::string(text);
  return std::string(utf8_head(text, kMost)) + "...";
}

std::string found_text(const JsonScalar& value) {
  switch (value.kind) {
    case Kind::null:
      return "null";
    case Kind::boolean:
      return value.boolean ? "boolean `true`" : "boolean `false`";
    case Kind::integer:
      return "integer `" + abbreviated(value.text) + "`";
    case Kind::number:
      return "number `" + abbreviated(value.text) + "`";
    case Kind::string:
      // Quoted as JSON, so that control characters stay visible and on one line.
      return "string " + nlohmann::json(abbreviated(value.text))
                             .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  return "value";
}

// The single-precision value nearest to the number as written (not by way of double, which
// could round twice).
float nearest_float(const std::string& written) {
  float value = 0.0f;
  const char* first = written.data();
  const auto outcome = std::from_chars(first, first + written.size(), value);
  if (outcome.ec == std::errc::result_out_of_range) {
    // The number rounds to infinity or to zero, keeping its sign.
    const bool negative = written.front() == '-';
    const bool large = std::fabs(std::strtod(written.c_str(), nullptr)) >= 1.0;
    const float magnitude = large ? std::numeric_limits<float>::infinity() : 0.0f;
    return negative ? -magnitude : magnitude;
  }
  return value;
}

struct Field;
using Apply = std::optional<std::string> (*)(const Field& field, const JsonScalar& value,
                                             DisplayConfig& config);

struct Field {
  const char* name;
  const char* expected;
  Apply apply;
};

std::optional<std::string> invalid_type(const Field& field, const std::string& found) {
  return std::string("invalid type for `") + field.name + "`: " + found + ", expected " +
         field.expected;
}

std::optional<std::string> invalid_value(const Field& field, const JsonScalar& value) {
  return std::string("invalid value for `") + field.name + "`: " + found_text(value) +
         ", expected " + field.expected;
}

template <std::string DisplayConfig::*member>
std::optional<std::string> text_field(const Field& field, const JsonScalar& value,
                                      DisplayConfig& config) {
  if (value.kind != Kind::string) return invalid_type(field, found_text(value));
  config.*member = value.text;
  return std::nullopt;
}

template <bool DisplayConfig::*member>
std::optional<std::string> boolean_field(const Field& field, const JsonScalar& value,
                                         DisplayConfig& config) {
  if (value.kind != Kind::boolean) return invalid_type(field, found_text(value));
  config.*member = value.boolean;
  return std::nullopt;
}

// An integer field takes a number without fraction or exponent (8090.0 is not 8090) that fits.
template <typename T>
std::optional<std::string> integer_value(const Field& field, const JsonScalar& value, T& target) {
  if (value.kind != Kind::integer) return invalid_type(field, found_text(value));
  if (!value.natural || *value.natural > std::numeric_limits<T>::max()) {
    return invalid_value(field, value);
  }
  target = static_cast<T>(*value.natural);
  return std::nullopt;
}

template <typename T, T DisplayConfig::*member>
std::optional<std::string> integer_field(const Field& field, const JsonScalar& value,
                                         DisplayConfig& config) {
  return integer_value(field, value, config.*member);
}

std::optional<std::string> monitor_field(const Field& field, const JsonScalar& value,
                                         DisplayConfig& config) {
  if (value.kind == Kind::null) {
    config.monitor.reset();
    return std::nullopt;
  }
  std::uint64_t index = 0;
  auto fault = integer_value(field, value, index);
  if (!fault) config.monitor = index;
  return fault;
}

std::optional<std::string> scale_field(const Field& field, const JsonScalar& value,
                                       DisplayConfig& config) {
  if (value.kind != Kind::integer && value.kind != Kind::number) {
    return invalid_type(field, found_text(value));
  }
  config.scale = nearest_float(value.text);
  return std::nullopt;
}

constexpr const char* kText = "a string";
constexpr const char* kBoolean = "true or false";
constexpr const char* kU16 = "an integer from 0 to 65535";
constexpr const char* kU32 = "an integer from 0 to 4294967295";
constexpr const char* kU64 = "an integer from 0 to 18446744073709551615";

// In the order of DisplayConfig, which is also the order of the array form.
constexpr std::array<Field, 11> kFields = {{
    {"host", kText, text_field<&DisplayConfig::host>},
    {"port", kU16, integer_field<std::uint16_t, &DisplayConfig::port>},
    {"path", kText, text_field<&DisplayConfig::path>},
    {"monitor", "null or an integer from 0 to 18446744073709551615", monitor_field},
    {"fullscreen", kBoolean, boolean_field<&DisplayConfig::fullscreen>},
    {"width", kU32, integer_field<std::uint32_t, &DisplayConfig::width>},
    {"height", kU32, integer_field<std::uint32_t, &DisplayConfig::height>},
    {"scale", "a number", scale_field},
    {"panel", kText, text_field<&DisplayConfig::panel>},
    {"hideCursor", kBoolean, boolean_field<&DisplayConfig::hideCursor>},
    {"retrySeconds", kU64, integer_field<std::uint64_t, &DisplayConfig::retrySeconds>},
}};

constexpr size_t kNoField = kFields.size();

// Takes the events of the whole file: the top-level object or array holds the settings; values
// below it belong to keys that are not settings and are only passed over.
class ConfigReader final : public JsonHandler {
 public:
  DisplayConfig config;

  std::optional<std::string> scalar(const JsonScalar& value) override {
    if (depth_ == 0) return top_level(found_text(value));
    if (depth_ > 1) return std::nullopt;
    const size_t field = next_field();
    if (field == kNoField) return too_many_values();
    if (field == kSkipped) return std::nullopt;
    return kFields[field].apply(kFields[field], value, config);
  }

  std::optional<std::string> begin_object() override { return begin(Form::object, "an object"); }
  std::optional<std::string> begin_array() override { return begin(Form::array, "an array"); }

  std::optional<std::string> key(const std::string& name) override {
    if (depth_ > 1) return std::nullopt;
    current_ = kSkipped;
    for (size_t i = 0; i < kFields.size(); ++i) {
      if (name != kFields[i].name) continue;
      if (seen_[i]) return "duplicate field `" + name + "`";
      seen_[i] = true;
      current_ = i;
    }
    return std::nullopt;
  }

  std::optional<std::string> end() override {
    --depth_;
    return std::nullopt;
  }

 private:
  enum class Form { object, array };
  static constexpr size_t kSkipped = kNoField + 1;
  static constexpr int kMaxNesting = 128;

  std::optional<std::string> top_level(const std::string& found) {
    return "invalid type: " + found + ", expected struct DisplayConfig";
  }

  std::optional<std::string> too_many_values() {
    return "invalid length " + std::to_string(array_values_) +
           ", expected struct DisplayConfig with at most 11 elements";
  }

  // The setting that the value now arriving at the top level belongs to.
  size_t next_field() {
    if (form_ == Form::object) return current_;
    ++array_values_;
    return array_values_ <= kFields.size() ? array_values_ - 1 : kNoField;
  }

  std::optional<std::string> begin(Form form, const char* found) {
    // A skipped value may nest as deep as it likes for the reader; a file that nests deeper than
    // any configuration could is more likely garbage than a setting.
    if (depth_ >= kMaxNesting) return "recursion limit exceeded";
    if (depth_ == 0) {
      form_ = form;
      ++depth_;
      return std::nullopt;
    }
    if (depth_++ > 1) return std::nullopt;
    const size_t field = next_field();
    if (field == kNoField) return too_many_values();
    if (field == kSkipped) return std::nullopt;
    return invalid_type(kFields[field], found);
  }

  int depth_ = 0;
  Form form_ = Form::object;
  size_t current_ = kSkipped;
  size_t array_values_ = 0;
  std::array<bool, kFields.size()> seen_{};
};

}  // namespace

Result<DisplayConfig> parse_display_config(std::string_view text) {
  ConfigReader reader;
  PELTO_RETURN_IF_ERROR(read_json(text, reader));
  return reader.config;
}

}  // namespace pelto
