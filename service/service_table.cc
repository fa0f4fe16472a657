#include "service_table.h"

#include <new>

#include <nlohmann/json.hpp>

#include "folders.h"
#include "platform.h"
#include "utf8.h"

namespace pelto {

namespace {

using nlohmann::json;

std::string replace_all(std::string_view text, std::string_view from, const std::string& to) {
  std::string result;
  size_t start = 0;
  for (size_t found; (found = text.find(from, start)) != std::string_view::npos;
       start = found + from.size()) {
    result.append(text.substr(start, found - start));
    result += to;
  }
  result.append(text.substr(start));
  return result;
}

std::string position_text(std::string_view text, size_t offset) {
  offset = std::min(offset, text.size());
  size_t line = 1;
  size_t line_start = 0;
  for (size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return " at line " + std::to_string(line) + " column " + std::to_string(offset - line_start + 1);
}

// The reader's own description of the fault without its prefix and position, kept short: the
// "last read" part can otherwise carry a whole unterminated string of the file into the log.
std::string fault_kind(const json::exception& error) {
  std::string_view kind = error.what();
  // "[json.exception.parse_error.101] parse error at line 1, column 5: syntax error ..." or
  // "[json.exception.out_of_range.406] number overflow parsing '1e400'"
  if (size_t id_end = kind.find("] ");
      kind.starts_with("[json.exception.") && id_end != kind.npos) {
    kind.remove_prefix(id_end + 2);
  }
  if (size_t colon = kind.find(": "); kind.starts_with("parse error") && colon != kind.npos) {
    kind.remove_prefix(colon + 2);
  }
  constexpr size_t kLongest = 200;
  if (kind.size() > kLongest) {
    size_t cut = kLongest;
    while (cut > 0 && (static_cast<unsigned char>(kind[cut]) & 0xC0) == 0x80) --cut;
    return std::string(kind.substr(0, cut)) + "...";
  }
  return std::string(kind);
}

// Where the reader stops on text that it rejects, as the count of bytes it has read.
size_t fault_position(const std::string& text) {
  struct Locator final : json::json_sax_t {
    size_t position = 0;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(json::number_integer_t) override { return true; }
    bool number_unsigned(json::number_unsigned_t) override { return true; }
    bool number_float(json::number_float_t, const std::string&) override { return true; }
    bool string(std::string&) override { return true; }
    bool binary(json::binary_t&) override { return true; }
    bool start_object(size_t) override { return true; }
    bool key(std::string&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(size_t byte, const std::string&, const json::exception&) override {
      position = byte;
      return false;
    }
  } locator;
  json::sax_parse(text, &locator);
  return locator.position;
}

// Parses the table, keeping only the member named entry_name: the other entries (and anything
// in a top-level value that is not an object) are checked for syntax but never stored, so a
// huge or deeply nested file costs no more memory than the one entry needs.
Result<json> parse_table(const std::string& text, const std::string& entry_name) {
  if (text.starts_with("\xEF\xBB\xBF")) {
    return Failure{"byte-order mark before the JSON value" + position_text(text, 0)};
  }
  bool top_is_object = false;
  auto keep = [&](int depth, json::parse_event_t event, json& parsed) {
    if (depth == 0) {
      if (event == json::parse_event_t::object_start) top_is_object = true;
      return true;
    }
    if (depth != 1) return true;
    if (top_is_object) {
      return event != json::parse_event_t::key ||
             parsed.get_ref<const std::string&>() == entry_name;
    }
    return event != json::parse_event_t::value && event != json::parse_event_t::object_start &&
           event != json::parse_event_t::array_start;
  };
  try {
    return json::parse(text, keep);
  } catch (const json::parse_error& error) {
    size_t offset = error.byte > 0 ? error.byte - 1 : 0;
    return Failure{fault_kind(error) + position_text(text, offset)};
  } catch (const json::out_of_range& error) {
    // A number beyond the range of a double: the exception carries no position.
    size_t byte = fault_position(text);
    return Failure{fault_kind(error) + position_text(text, byte > 0 ? byte - 1 : 0)};
  }
}

}  // namespace

std::string expand_placeholders(std::string_view text, const Folders& folders) {
  return replace_all(replace_all(text, "{bin}", folders.program), "{data}", folders.data);
}

Result<LaunchSpec> launch_spec_from(const std::string& entry_name, const std::string& path,
                                    const Result<std::string>& file, const Folders& folders) {
  if (!file) return Failure{path + ": " + file.error()};
  if (!is_valid_utf8(file.value())) return Failure{path + ": stream did not contain valid UTF-8"};
  Result<json> table = parse_table(file.value(), entry_name);
  if (!table) return Failure{path + ": " + table.error()};

  const json& top = table.value();
  auto entry = top.is_object() ? top.find(entry_name) : top.end();
  if (!top.is_object() || entry == top.end()) {
    return Failure{path + ": ingen post för " + entry_name};
  }
  auto exe = entry->is_object() ? entry->find("exe") : entry->end();
  if (!entry->is_object() || exe == entry->end() || !exe->is_string()) {
    return Failure{entry_name + ": \"exe\" saknas"};
  }

  LaunchSpec spec;
  spec.entry_name = entry_name;
  if (auto args = entry->find("args"); args != entry->end() && args->is_array()) {
    for (const json& arg : *args) {
      if (arg.is_string()) {
        spec.arguments.push_back(expand_placeholders(arg.get_ref<const std::string&>(), folders));
      }
    }
  }
  spec.program = expand_placeholders(exe->get_ref<const std::string&>(), folders);
  spec.working_folder = folders.data;
  spec.extra_environment = {"PELTO_SERVICE", entry_name};
  return spec;
}

Result<LaunchSpec> resolve_entry(const std::string& entry_name) {
  Folders folders{data_folder(), program_folder()};
  std::string path = join_path(folders.data, "services.json");
  try {
    return launch_spec_from(entry_name, path, read_file(path), folders);
  } catch (const std::bad_alloc&) {
    // A huge table on a small till: one more failed start to retry, not the end of the host.
    return Failure{path + ": not enough memory to read the file"};
  }
}

}  // namespace pelto
