#include "service/batch_command_line.h"

#include <algorithm>
#include <cctype>

#include "common/utf8.h"

namespace pelto {

namespace {

bool ends_with_ignoring_case(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() &&
         std::equal(tail.begin(), tail.end(), text.end() - static_cast<long>(tail.size()),
                    [](char a, char b) {
                      return std::tolower(static_cast<unsigned char>(a)) ==
                             std::tolower(static_cast<unsigned char>(b));
                    });
}

// ASCII that the interpreter takes as it is outside quotes; everything else is quoted.
bool plain_outside_quotes(unsigned char c) {
  return std::isalnum(c) ||
         std::string_view("#$*+-./:?@\\_").find(static_cast<char>(c)) != std::string_view::npos;
}

// C0 controls, DEL, and the C1 controls U+0080 to U+009F (C2 80 to C2 9F in UTF-8).
bool holds_control_character(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return true;
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F &&
        static_cast<unsigned char>(text[i + 1]) >= 0x80)
      return true;
  }
  return false;
}

bool needs_quotes(std::string_view argument) {
  if (argument.empty() || argument.back() == '\\' || holds_control_character(argument)) return true;
  return std::any_of(argument.begin(), argument.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x80 && !plain_outside_quotes(byte);
  });
}

// "%" stays a percent sign: "%%cd:~,%" is a literal "%" followed by an empty slice of the
// always-defined variable cd, which keeps the interpreter from reading "%NAME%" as a variable.
// It needs the command extensions (/e:ON).
void append_percent_safe(std::string& line, char c) {
  if (c == '%') line += "%%cd:~,";
  line += c;
}

// Quoted where needed. Inside the quotes a double quote is doubled, which both the interpreter
// and the standard argument splitting of the programs a batch file passes %* to read as one
// literal quote; backslashes before a quote, and before the closing quote, are doubled for
// that splitting.
void append_batch_argument(std::string& line, std::string_view argument) {
  const bool quote = needs_quotes(argument);
  if (quote) line += '"';
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
    } else {
      if (c == '"') line.append(backslashes, '\\') += '"';
      backslashes = 0;
    }
    append_percent_safe(line, c);
  }
  if (quote) line.append(backslashes, '\\') += '"';
}

// The argument for a message: line breaks and nul characters made visible, a long one cut.
std::string shown(std::string_view argument) {
  constexpr size_t kLongest = 60;
  std::string text;
  size_t taken = 0;
  for (; taken < argument.size() && text.size() < kLongest; ++taken) {
    switch (char c = argument[taken]) {
      case '\n':
        text += "\\n";
        break;
      case '\r':
        text += "\\r";
        break;
      case '\0':
        text += "\\0";
        break;
      default:
        text += c;
    }
  }
  if (taken < argument.size()) {
    // The bytes taken of a character that the cut splits end the text as they are (what is
    // made visible is ASCII, a whole character each).
    text.resize(text.size() - (taken - utf8_head(argument, taken).size()));
    text += "...";
  }
  return text;
}

}  // namespace

bool is_batch_file(std::string_view program_file) {
  while (!program_file.empty() && (program_file.back() == '.' || program_file.back() == ' '))
    program_file.remove_suffix(1);
  return ends_with_ignoring_case(program_file, ".bat") ||
         ends_with_ignoring_case(program_file, ".cmd");
}

Result<std::string> batch_command_line(const std::string& script,
                                       const std::vector<std::string>& arguments) {
  if (script.find_first_of(std::string_view("\"\r\n\0", 4)) != std::string::npos) {
    return Failure{"a batch file's path cannot hold a double quote, a line break or a nul"};
  }
  // The interpreter drops the first and the last quote of the command after /c; the quotes
  // inside stay as they are.
  std::string command = "\"\"";
  for (char c : script) append_percent_safe(command, c);
  command += '"';
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const char* fault = argument.find_first_of("\r\n") != std::string::npos ? "a line break"
                        : argument.find('\0') != std::string::npos          ? "a nul character"
                                                                            : nullptr;
    if (fault != nullptr) {
      return Failure{"argument " + std::to_string(i + 1) + " \"" + shown(argument) + "\" holds " +
                     fault + ", which cannot be passed to a batch file"};
    }
    command += ' ';
    append_batch_argument(command, argument);
  }
  command += '"';
  // The interpreter counts in UTF-16 code units.
  if (utf16_length(command) > kLongestInterpreterCommand) {
    return Failure{"the arguments make the command for the batch file longer than the " +
                   std::to_string(kLongestInterpreterCommand) +
                   " characters the command interpreter reads"};
  }
  return "cmd.exe /e:ON /v:OFF /d /c " + command;
}

}  // namespace pelto
