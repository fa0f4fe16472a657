// What the fuzz targets share: splitting an input into texts, and the checks whose failure
// ends the run with the input that shows it. Only the fuzz targets include this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "common/utf8.h"

namespace pelto::fuzz {

// The input's bytes as texts separated by NUL bytes, at most `count` of them (the last one takes
// the rest, NUL bytes included); missing texts are empty.
inline std::vector<std::string> split_input(const std::uint8_t* data, std::size_t size,
                                            std::size_t count) {
  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && parts.size() < count) {
      parts.emplace_back();
    } else {
      parts.back() += static_cast<char>(data[i]);
    }
  }
  parts.resize(count);
  return parts;
}

// Every NUL-separated text of the input (a command line's arguments cannot hold NUL).
inline std::vector<std::string> split_all(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      parts.emplace_back();
    } else {
      parts.back() += static_cast<char>(data[i]);
    }
  }
  return parts;
}

[[noreturn]] inline void fail(const std::string& what, std::string_view detail) {
  std::fprintf(stderr, "property broken: %s\n  [%.*s]\n", what.c_str(),
               static_cast<int>(detail.size()), detail.data());
  std::abort();
}

inline void check(bool holds, const std::string& what, std::string_view detail = {}) {
  if (!holds) fail(what, detail);
}

// A description of a fault found while parsing `input`: it must end in "at line N column M"
// with N a line of the input and M a column of that line or just past its end.
inline void check_fault_position(const std::string& description, std::string_view input) {
  static const std::regex kPosition(".* at line ([0-9]+) column ([0-9]+)$", std::regex::extended);
  std::smatch match;
  // The description may span lines only through what it quotes; the position ends it.
  std::string last_line = description.substr(description.rfind('\n') + 1);
  check(std::regex_match(last_line, match, kPosition), "fault without its position", description);
  const unsigned long line = std::stoul(match[1].str());
  const unsigned long column = std::stoul(match[2].str());
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= input.size(); ++i) {
    if (i == input.size() || input[i] == '\n') {
      lines.push_back(input.substr(start, i - start));
      start = i + 1;
    }
  }
  check(line >= 1 && line <= lines.size(), "fault line outside the input", description);
  check(column >= 1 && column <= character_count(lines[line - 1]) + 1,
        "fault column outside its line", description);
}

}  // namespace pelto::fuzz
