// The environment a program starts with: the host's own variables, each "NAME=value", with the
// entry's replacing those of the same names. Written once for both platforms' text (char on
// POSIX, wchar_t on Windows), so that the rule is the same on both.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace pelto {

enum class EnvironmentStyle {
  // Names as they are; the host's variables in their order, the entry's after them.
  posix,
  // Names in any letter case, and the whole sorted by name, as CreateProcessW wants its block.
  // Letter case is ASCII's alone, as the C runtime folds it for the names of its own block.
  windows,
};

namespace environment_rules {

template <typename Unit>
Unit small(Unit unit) {
  return unit >= 'A' && unit <= 'Z' ? static_cast<Unit>(unit + ('a' - 'A')) : unit;
}

// Whether `variable` sets `name` (one of the entry's, which hold no '='): the name, then '='.
template <typename Unit>
bool sets(const std::basic_string<Unit>& variable, const std::basic_string<Unit>& name,
          EnvironmentStyle style) {
  if (variable.size() <= name.size() || variable[name.size()] != '=') return false;
  return std::equal(name.begin(), name.end(), variable.begin(), [&](Unit a, Unit b) {
    return style == EnvironmentStyle::windows ? small(a) == small(b) : a == b;
  });
}

// A name ends at the first '=' after its first character: Windows keeps the folder of each
// drive in variables named "=C:".
template <typename Unit>
std::basic_string_view<Unit> name_of(const std::basic_string<Unit>& variable) {
  return std::basic_string_view<Unit>(variable).substr(0, variable.find('=', 1));
}

// Names unit by unit (UTF-16 units on Windows), ASCII capitals taken as small letters.
template <typename Unit>
bool sorts_before(const std::basic_string<Unit>& a, const std::basic_string<Unit>& b) {
  const std::basic_string_view<Unit> x = name_of(a), y = name_of(b);
  return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](Unit p, Unit q) {
    using Value = std::make_unsigned_t<Unit>;
    return static_cast<Value>(small(p)) < static_cast<Value>(small(q));
  });
}

}  // namespace environment_rules

template <typename Unit>
std::vector<std::basic_string<Unit>> child_environment(
    const std::vector<std::basic_string<Unit>>& host,
    const std::vector<std::pair<std::basic_string<Unit>, std::basic_string<Unit>>>& entry,
    EnvironmentStyle style) {
  std::vector<std::basic_string<Unit>> variables;
  for (const std::basic_string<Unit>& variable : host) {
    const bool replaced = std::any_of(entry.begin(), entry.end(), [&](const auto& set) {
      return environment_rules::sets(variable, set.first, style);
    });
    if (!replaced) variables.push_back(variable);
  }
  for (const auto& [name, value] : entry)
    variables.push_back(name + static_cast<Unit>('=') + value);
  if (style == EnvironmentStyle::windows) {
    std::sort(variables.begin(), variables.end(), environment_rules::sorts_before<Unit>);
  }
  return variables;
}

}  // namespace pelto
