// For the fuzz targets of the JSON readers: an opinion on a text from the JSON library alone.
#pragma once

#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

namespace pelto::fuzz {

// Whether `text` is JSON by the library's own parser, a number beyond the range of a double
// counting as well-formed (the readers take such numbers; the library's parser stops there, so
// the text after one is not looked at).
inline bool well_formed_json(const std::string& text) {
  struct Checker final : nlohmann::json::json_sax_t {
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::json::exception& error) override {
      overflow = error.id == 406;
      return false;
    }
    bool overflow = false;
  } checker;
  return nlohmann::json::sax_parse(text, &checker) || checker.overflow;
}

}  // namespace pelto::fuzz
