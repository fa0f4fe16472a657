#include "service/service_table.h"

#include <map>
#include <new>
#include <optional>
#include <set>

#include "common/json_reader.h"
#include "common/path.h"
#include "common/system.h"
#include "common/utf8.h"
#include "service/folders.h"

namespace pelto {

namespace {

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

// The small letter of `code` among ASCII, Latin-1 and Latin Extended-A, the letters of the
// languages a till is set up in; any other character as it is.
unsigned small_letter(unsigned code) {
  if (code >= 'A' && code <= 'Z') return code + ('a' - 'A');
  if (code >= 0xC0 && code <= 0xDE && code != 0xD7) return code + 0x20;
  if (code == 0x178) return 0xFF;
  // Latin Extended-A pairs its letters: capital on the even code in these ranges, on the odd one
  // in the others; U+0130, U+0131, U+0138, U+0149 and U+017F pair with nothing here.
  const bool even_capital = (code >= 0x100 && code <= 0x12F) || (code >= 0x132 && code <= 0x137) ||
                            (code >= 0x14A && code <= 0x177);
  const bool odd_capital = (code >= 0x139 && code <= 0x148) || (code >= 0x179 && code <= 0x17E);
  if ((even_capital && code % 2 == 0) || (odd_capital && code % 2 == 1)) return code + 1;
  return code;
}

// Names that differ in letter case only name one file on Windows, so two such entries would
// share one log there. `name` is valid UTF-8.
std::string case_folded(std::string_view name) {
  std::string folded;
  while (!name.empty()) {
    const Utf8Character character = first_character(name);
    if (character.length == 0) {
      folded += name.front();  // never in a name read as JSON, which is valid UTF-8
      name.remove_prefix(1);
      continue;
    }
    append_utf8(folded, small_letter(character.code_point));
    name.remove_prefix(character.length);
  }
  return folded;
}

// Entry names and the keys of each entry, each of which may occur once: with two, one would win
// without a word, and the technician would be editing the other.
class DuplicateCheck {
 public:
  explicit DuplicateCheck(bool names_fold_case) : names_fold_case_(names_fold_case) {}

  std::optional<std::string> entry(const std::string& name) {
    keys_.clear();
    entry_name_ = name;
    const std::string folded = names_fold_case_ ? case_folded(name) : name;
    const auto [earlier, fresh] = entries_.emplace(folded, name);
    if (fresh) return std::nullopt;
    if (earlier->second == name) return "posten `" + name + "` finns två gånger";
    return "posten `" + name + "` är samma som `" + earlier->second +
           "` utom stora och små bokstäver, och de skulle dela en loggfil";
  }

  std::optional<std::string> key(const std::string& name) {
    if (keys_.insert(name).second) return std::nullopt;
    return "`" + name + "` finns två gånger i posten `" + entry_name_ + "`";
  }

 private:
  bool names_fold_case_;
  std::map<std::string, std::string> entries_;  // folded name -> as first written
  std::set<std::string> keys_;                  // of the entry being read
  std::string entry_name_;
};

// What the table says about one entry. Everything else in the file is checked for syntax and
// duplicates only and never stored, so a huge or deeply nested file costs no more memory than
// the one entry and the names of the others.
class EntryReader final : public JsonHandler {
 public:
  explicit EntryReader(const std::string& entry_name)
      : entry_name_(entry_name), duplicates_(kNativePathStyle == PathStyle::windows) {}

  bool found = false;                 // the top-level object has a member of the entry's name
  std::optional<std::string> exe;     // the entry's "exe" when it is a string
  std::vector<std::string> args;      // the string elements of the entry's "args" array
  std::vector<size_t> arg_positions;  // their positions in the array, counted from 1

  std::optional<std::string> scalar(const JsonScalar& value) override {
    value_begins();
    if (value.kind != JsonScalar::Kind::string || !in_entry_object()) return std::nullopt;
    if (depth_ == 2 && member_ == Member::exe) exe = value.text;
    if (depth_ == 3 && member_ == Member::args && args_is_array_) {
      args.push_back(value.text);
      arg_positions.push_back(elements_);
    }
    return std::nullopt;
  }
  std::optional<std::string> begin_object() override {
    value_begins();
    if (depth_ == 0) top_is_object_ = true;
    if (depth_ == 1 && in_entry_) entry_is_object_ = true;
    ++depth_;
    return std::nullopt;
  }
  std::optional<std::string> begin_array() override {
    value_begins();
    if (depth_ == 2 && in_entry_object() && member_ == Member::args) args_is_array_ = true;
    ++depth_;
    return std::nullopt;
  }
  std::optional<std::string> key(const std::string& name) override {
    if (depth_ == 1 && top_is_object_) {
      in_entry_ = name == entry_name_;
      member_ = Member::other;
      return duplicates_.entry(name);
    }
    if (depth_ == 2 && top_is_object_) {
      if (in_entry_object()) {
        member_ = name == "exe" ? Member::exe : name == "args" ? Member::args : Member::other;
      }
      return duplicates_.key(name);
    }
    return std::nullopt;
  }
  std::optional<std::string> end() override {
    --depth_;
    return std::nullopt;
  }

 private:
  enum class Member { other, exe, args };

  bool in_entry_object() const { return in_entry_ && entry_is_object_; }

  // A value begins at the current depth. Each name occurs once (the duplicate check refuses a
  // second), so nothing said earlier is to be replaced.
  void value_begins() {
    if (depth_ == 3 && in_entry_object() && member_ == Member::args) ++elements_;
    if (depth_ == 1 && in_entry_) found = true;
  }

  const std::string& entry_name_;
  DuplicateCheck duplicates_;
  size_t depth_ = 0;  // containers open around the next value
  bool top_is_object_ = false;
  bool in_entry_ = false;
  bool entry_is_object_ = false;
  Member member_ = Member::other;
  bool args_is_array_ = false;
  size_t elements_ = 0;  // of the entry's "args" array so far
};

// A NUL character (JSON "\u0000") would end the text at the system's calls, on each system
// elsewhere, and put a raw NUL byte into the "startar" line: the entry cannot be started as it is.
std::optional<std::string> nul_fault(const std::string& entry_name, const EntryReader& entry) {
  const std::string nul(1, '\0');
  if (entry.exe->find(nul) != std::string::npos) {
    return entry_name + ": \"exe\" innehåller ett NUL-tecken";
  }
  for (size_t i = 0; i < entry.args.size(); ++i) {
    if (entry.args[i].find(nul) != std::string::npos) {
      return entry_name + ": argument " + std::to_string(entry.arg_positions[i]) +
             " i \"args\" innehåller ett NUL-tecken";
    }
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::string> child_arguments(const LaunchSpec& spec) {
  std::vector<std::string> arguments{spec.program};
  arguments.insert(arguments.end(), spec.arguments.begin(), spec.arguments.end());
  return arguments;
}

std::string expand_placeholders(std::string_view text, const Folders& folders) {
  // The folders as text: on Linux a path need not be UTF-8, the expanded text must be.
  return replace_all(replace_all(text, "{bin}", with_replacement_characters(folders.program)),
                     "{data}", with_replacement_characters(folders.data));
}

Result<LaunchSpec> launch_spec_from(const std::string& entry_name, const std::string& path,
                                    const Result<std::string>& file, const Folders& folders) {
  if (!file) return Failure{path + ": " + file.error()};
  std::string_view text = file.value();
  if (is_utf16_text(text)) {
    return Failure{path + ": filen är sparad som UTF-16 - spara den som UTF-8"};
  }
  // Notepad's "UTF-8 with BOM" and PowerShell 5.1's UTF8 start the file with the mark: it is the
  // same table, and its positions are counted as the editor shows them, after the mark.
  if (text.starts_with(kUtf8ByteOrderMark)) text.remove_prefix(kUtf8ByteOrderMark.size());
  if (!is_valid_utf8(text)) return Failure{path + ": stream did not contain valid UTF-8"};
  EntryReader entry(entry_name);
  if (Result<Done> read = read_json(text, entry); !read) {
    return Failure{path + ": " + read.error()};
  }
  if (!entry.found) return Failure{path + ": ingen post för " + entry_name};
  if (!entry.exe) return Failure{entry_name + ": \"exe\" saknas"};
  if (std::optional<std::string> fault = nul_fault(entry_name, entry)) return Failure{*fault};

  LaunchSpec spec;
  spec.entry_name = entry_name;
  for (const std::string& argument : entry.args) {
    spec.arguments.push_back(expand_placeholders(argument, folders));
  }
  spec.program = expand_placeholders(*entry.exe, folders);
  spec.working_folder = folders.data;
  spec.extra_environment = {{kServiceVariable, entry_name}};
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
