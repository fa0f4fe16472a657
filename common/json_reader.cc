#include "common/json_reader.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <iterator>
#include <map>

#include <nlohmann/json.hpp>

#include "common/utf8.h"

namespace pelto {

namespace {

// The parser takes a NUL byte for the end of the text, which would accept whatever follows it.
// It gets a byte instead that is valid nowhere in JSON, so that the NUL is a fault where it is.
constexpr char kNulStandIn = '\x01';

// The parser hands no positions to its event handler, so the input tells how far it has been
// read: each byte records its own end when the parser takes it.
class TrackedBytes {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = char;

  TrackedBytes(const char* at, const char** read_end) : at_(at), read_end_(read_end) {}

  reference operator*() const {
    *read_end_ = at_ + 1;
    return *at_ == '\0' ? kNulStandIn : *at_;
  }
  TrackedBytes& operator++() {
    ++at_;
    return *this;
  }
  TrackedBytes operator++(int) {
    TrackedBytes before = *this;
    ++at_;
    return before;
  }
  bool operator==(const TrackedBytes& other) const { return at_ == other.at_; }
  bool operator!=(const TrackedBytes& other) const { return at_ != other.at_; }

 private:
  const char* at_;
  const char** read_end_;
};

struct Fault {
  std::string description;
  size_t offset;  // of the byte at fault, or the text's size for its end
};

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Length of the well-formed JSON number at the start of `text`, 0 when there is none: the same
// greedy reading as the parser's.
size_t number_length(std::string_view text) {
  size_t i = 0;
  auto digits = [&] {
    const size_t first = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    return i > first;
  };
  if (i < text.size() && text[i] == '-') ++i;
  if (i < text.size() && text[i] == '0') {
    ++i;
  } else if (!digits()) {
    return 0;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (!digits()) return 0;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digits()) return 0;
  }
  return i;
}

// Numbers beyond the range of a double, which the parser refuses, though they are well-formed
// JSON. Each is replaced, for the parser only, by a number of the same length that it takes
// ("1e00..."), so that every position stays where it is; the handler gets the text as written.
struct HugeNumbers {
  std::string stand_in_text;             // empty when there are none
  std::map<size_t, std::string> by_end;  // offset of a number's last byte -> as written
};

HugeNumbers find_huge_numbers(std::string_view text) {
  HugeNumbers huge;
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\') ++i;
      }
      ++i;
      continue;
    }
    const size_t length = c == '-' || is_digit(c) ? number_length(text.substr(i)) : 0;
    if (length == 0) {
      ++i;
      continue;
    }
    const std::string written(text.substr(i, length));
    if (std::isinf(std::strtod(written.c_str(), nullptr))) {
      if (huge.stand_in_text.empty()) huge.stand_in_text = std::string(text);
      const size_t sign = c == '-' ? 1 : 0;
      huge.stand_in_text.replace(i + sign, length - sign,
                                 "1e" + std::string(length - sign - 2, '0'));
      huge.by_end.emplace(i + length - 1, written);
    }
    i += length;
  }
  return huge;
}

// A parser message may quote the token it stopped in, which for an unterminated string or a
// runaway number is the rest of the file; the end of it is what shows the fault.
std::string shortened_quote(std::string description, std::string_view opening) {
  constexpr size_t kKeep = 40;
  size_t start = description.find(opening);
  if (start == std::string::npos) return description;
  start += opening.size();
  size_t stop = description.find("'; expected", start);
  if (stop == std::string::npos) stop = description.size() - 1;
  if (stop <= start || stop - start <= kKeep) return description;
  const std::string_view quoted = std::string_view(description).substr(start, stop - start);
  return description.substr(0, start) + "..." + std::string(utf8_tail(quoted, kKeep)) +
         description.substr(stop);
}

// "[json.exception.parse_error.101] parse error at line 1, column 4: syntax error ..." without
// the parts that name the library or repeat a position of its own counting.
std::string description_of(std::string text) {
  if (text.rfind("[json.exception.", 0) == 0) {
    size_t bracket = text.find("] ");
    if (bracket != std::string::npos) text.erase(0, bracket + 2);
  }
  if (text.rfind("parse error", 0) == 0) {
    size_t colon = text.find(": ");
    if (colon != std::string::npos) text.erase(0, colon + 2);
  }
  // A token cut off in the middle of a character would leave a broken sequence behind.
  return with_replacement_characters(
      shortened_quote(shortened_quote(text, "last read: '"), "parsing '"));
}

class Events {
 public:
  // `text` is what the parser reads, `original` the text as written (they differ only in the
  // stand-ins for huge numbers).
  Events(std::string_view text, std::string_view original, const HugeNumbers& huge,
         JsonHandler& handler)
      : text_(text), original_(original), huge_(huge), handler_(handler) {}

  const char** read_end() { return &read_end_; }
  const std::optional<Fault>& fault() const { return fault_; }

  bool null() { return scalar({JsonScalar::Kind::null}, last_read()); }
  bool boolean(bool value) {
    JsonScalar scalar_value{JsonScalar::Kind::boolean};
    scalar_value.boolean = value;
    return scalar(scalar_value, last_read());
  }
  bool number_integer(std::int64_t value) {
    JsonScalar scalar_value{JsonScalar::Kind::integer};
    if (value >= 0) scalar_value.natural = static_cast<std::uint64_t>(value);
    scalar_value.text = std::to_string(value);
    return scalar(scalar_value, number_end());
  }
  bool number_unsigned(std::uint64_t value) {
    JsonScalar scalar_value{JsonScalar::Kind::integer};
    scalar_value.natural = value;
    scalar_value.text = std::to_string(value);
    return scalar(scalar_value, number_end());
  }
  bool number_float(double, const std::string& parsed) {
    const size_t end = number_end();
    const auto huge = huge_.by_end.find(end);
    const std::string& written = huge == huge_.by_end.end() ? parsed : huge->second;
    // Integers beyond 64 bits arrive here too; they are still integers, only out of range.
    const bool integer = written.find_first_of(".eE") == std::string::npos;
    JsonScalar scalar_value{integer ? JsonScalar::Kind::integer : JsonScalar::Kind::number};
    scalar_value.text = written;
    return scalar(scalar_value, end);
  }
  bool string(std::string& value) {
    JsonScalar scalar_value{JsonScalar::Kind::string};
    scalar_value.text = std::move(value);
    return scalar(scalar_value, last_read());
  }
  bool binary(nlohmann::json::binary_t&) { return true; }  // JSON text has no binary values

  bool start_object(std::size_t) { return begin(handler_.begin_object()); }
  bool key(std::string& name) { return check(handler_.key(name), last_read()); }
  bool end_object() { return finish(); }
  bool start_array(std::size_t) { return begin(handler_.begin_array()); }
  bool end_array() { return finish(); }

  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::json::exception& error) {
    // `position` counts the bytes taken, the one at fault included (the end counts as one).
    const size_t offset = position > 0 ? position - 1 : 0;
    if (offset < original_.size() && original_[offset] == '\0') {
      fault_ = Fault{"unexpected NUL byte", offset};
    } else {
      fault_ = Fault{description_of(as_written(error.what(), offset)), offset};
    }
    return false;
  }

 private:
  // The parser's message may quote what it read last, stand-ins for huge numbers included; the
  // person fixing the file must see what is there.
  std::string as_written(std::string message, size_t offset) const {
    size_t replaced = 0;
    for (auto huge = huge_.by_end.upper_bound(offset);
         huge != huge_.by_end.begin() && replaced < kMostQuoted; ++replaced) {
      --huge;
      const size_t start = huge->first + 1 - huge->second.size();
      const std::string stand_in(text_.substr(start, huge->second.size()));
      const size_t at = message.rfind(stand_in);
      if (at == std::string::npos) break;
      message.replace(at, stand_in.size(), huge->second);
    }
    return message;
  }
  static constexpr size_t kMostQuoted = 8;

  size_t read_count() const { return static_cast<size_t>(read_end_ - text_.data()); }
  size_t last_read() const { return read_count() > 0 ? read_count() - 1 : 0; }

  // A number ends where the parser finds a byte that cannot continue it, so it has taken one
  // byte past the number, unless the text ended there.
  size_t number_end() const {
    const size_t taken = read_count();
    if (taken == text_.size() && taken > 0 && is_digit(text_[taken - 1])) return taken - 1;
    return taken >= 2 ? taken - 2 : 0;
  }

  bool check(std::optional<std::string> fault, size_t offset) {
    if (!fault) return true;
    fault_ = Fault{std::move(*fault), offset};
    return false;
  }
  bool scalar(const JsonScalar& value, size_t offset) {
    return check(handler_.scalar(value), offset);
  }
  bool begin(std::optional<std::string> fault) { return check(std::move(fault), last_read()); }
  bool finish() { return check(handler_.end(), last_read()); }

  std::string_view text_;
  std::string_view original_;
  const HugeNumbers& huge_;
  JsonHandler& handler_;
  const char* read_end_ = text_.data();
  std::optional<Fault> fault_;
};

// Lines counted from 1 by line feeds, columns from 1 in characters.
std::string position_text(std::string_view text, size_t offset) {
  if (offset > text.size()) offset = text.size();
  size_t line = 1;
  size_t line_start = 0;
  for (size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  const size_t column = 1 + character_count(text.substr(line_start, offset - line_start));
  return " at line " + std::to_string(line) + " column " + std::to_string(column);
}

}  // namespace

bool is_utf16_text(std::string_view text) {
  if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) return true;
  // JSON text starts with ASCII (white space or a value), so UTF-16 without a mark shows itself in
  // its first characters. An odd size is no UTF-16, whatever NUL bytes it holds.
  constexpr size_t kCharactersLooked = 8;
  if (text.size() < 2 || text.size() % 2 != 0) return false;
  const size_t looked = std::min(text.size() / 2, kCharactersLooked);
  auto ascii_pairs = [&](size_t low, size_t high) {
    for (size_t i = 0; i < looked; ++i) {
      const unsigned char character = static_cast<unsigned char>(text[2 * i + low]);
      if (character == 0 || character >= 0x80 || text[2 * i + high] != '\0') return false;
    }
    return true;
  };
  return ascii_pairs(0, 1) || ascii_pairs(1, 0);
}

Result<Done> read_json(std::string_view text, JsonHandler& handler) {
  // The parser would skip a byte-order mark silently; a file that has one is not plain JSON.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") {
    return Failure{"unexpected byte-order mark" + position_text(text, 0)};
  }
  const HugeNumbers huge = find_huge_numbers(text);
  const std::string_view parsed = huge.by_end.empty() ? text : huge.stand_in_text;
  Events events(parsed, text, huge, handler);
  const char* begin = parsed.data();
  const char* end = begin + parsed.size();
  const bool complete = nlohmann::json::sax_parse(TrackedBytes(begin, events.read_end()),
                                                  TrackedBytes(end, events.read_end()), &events,
                                                  nlohmann::json::input_format_t::json, true);
  if (complete) return Done{};
  if (!events.fault()) return Failure{"unreadable JSON" + position_text(text, text.size())};
  return Failure{events.fault()->description + position_text(text, events.fault()->offset)};
}

}  // namespace pelto
