#include "service/service_table.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "common/utf16_for_tests.h"

#include "common/utf8.h"

namespace pelto {
namespace {

#ifdef _WIN32
const Folders kFolders{"C:\\ProgramData\\PELTO", "C:\\Tools"};
const std::string kPath = "C:\\ProgramData\\PELTO\\services.json";
#else
const Folders kFolders{"/var/lib/PELTO", "/opt/pelto"};
const std::string kPath = "/var/lib/PELTO/services.json";
#endif

Result<LaunchSpec> lookup(const std::string& entry_name, const std::string& content) {
  return launch_spec_from(entry_name, kPath, content, kFolders);
}

std::string outcome(const Result<LaunchSpec>& result) {
  return result ? "a launch spec for " + result.value().program : result.error();
}

TEST(ExpandPlaceholders, BinThenDataEveryOccurrenceLeftToRight) {
  struct Case {
    std::string text, expanded;
  };
  const std::vector<Case> cases = {
#ifdef _WIN32
      {"{bin}\\x.exe", "C:\\Tools\\x.exe"},
      {"{data}\\in", "C:\\ProgramData\\PELTO\\in"},
      {"{bin};{bin}", "C:\\Tools;C:\\Tools"},
      {"--from={data}\\in --to={bin}", "--from=C:\\ProgramData\\PELTO\\in --to=C:\\Tools"},
      {"{{bin}}", "{C:\\Tools}"},
#else
      {"{bin}/x", "/opt/pelto/x"},
      {"{data}/in", "/var/lib/PELTO/in"},
      {"{bin}:{bin}", "/opt/pelto:/opt/pelto"},
      {"--from={data}/in --to={bin}", "--from=/var/lib/PELTO/in --to=/opt/pelto"},
      {"{{bin}}", "{/opt/pelto}"},
#endif
      {"", ""},
      {"{BIN} {Data} {bin {data", "{BIN} {Data} {bin {data"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(expand_placeholders(c.text, kFolders), c.expanded) << c.text;
}

TEST(ExpandPlaceholders, DataInTheProgramFolderIsExpandedButBinInTheDataFolderIsNot) {
  const Folders folders{"/d/{bin}", "/p/{data}"};
  EXPECT_EQ(expand_placeholders("{bin}", folders), "/p//d/{bin}");
  EXPECT_EQ(expand_placeholders("{data}", folders), "/d/{bin}");
}

TEST(LaunchSpecFrom, TheEntryExpandedWithTheDataFolderAndItsName) {
#ifdef _WIN32
  const std::string content = R"({
    "andra": {"exe": "andra.exe"},
    "kassa": {"exe": "{bin}\\kassa.exe", "args": ["--in", "{data}\\in", "{bin}"], "note": 1}
  })";
  const std::vector<std::string> arguments = {"--in", "C:\\ProgramData\\PELTO\\in", "C:\\Tools"};
  const std::string program = "C:\\Tools\\kassa.exe";
#else
  const std::string content = R"({
    "andra": {"exe": "andra"},
    "kassa": {"exe": "{bin}/kassa", "args": ["--in", "{data}/in", "{bin}"], "note": 1}
  })";
  const std::vector<std::string> arguments = {"--in", "/var/lib/PELTO/in", "/opt/pelto"};
  const std::string program = "/opt/pelto/kassa";
#endif
  Result<LaunchSpec> spec = lookup("kassa", content);
  ASSERT_TRUE(spec) << spec.error();
  EXPECT_EQ(spec->entry_name, "kassa");
  EXPECT_EQ(spec->program, program);
  EXPECT_EQ(spec->arguments, arguments);
  EXPECT_EQ(spec->working_folder, kFolders.data);
  EXPECT_EQ(spec->extra_environment,
            (std::vector<std::pair<std::string, std::string>>{{"PELTO_SERVICE", "kassa"}}));
}

TEST(LaunchSpecFrom, OnlyStringElementsOfAnArrayBecomeArguments) {
  struct Case {
    std::string args;
    std::vector<std::string> arguments;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {R"(, "args": "a")", {}},
      {R"(, "args": {"0": "a"})", {}},
      {R"(, "args": null)", {}},
      {R"(, "args": [])", {}},
      {R"(, "args": ["a", 1, null, "b"])", {"a", "b"}},
      {R"(, "args": [true, 2.5, ["x"], {"y": "z"}, "", " c "])", {"", " c "}},
  };
  for (const Case& c : cases) {
    Result<LaunchSpec> spec = lookup("kassa", R"({"kassa": {"exe": "x")" + c.args + "}}");
    ASSERT_TRUE(spec) << c.args << ": " << spec.error();
    EXPECT_EQ(spec->arguments, c.arguments) << c.args;
  }
}

TEST(LaunchSpecFrom, OnlyTheEntrysOwnMembersCount) {
  // Members of other entries, and of objects inside the entry, are not the entry's.
  const std::string content =
      R"({"kassa": {"args": ["x"], "sub": {"args": ["y"], "exe": "q"}, "exe": "a"},
          "andra": {"exe": "b", "args": ["z"]}})";
  Result<LaunchSpec> spec = lookup("kassa", content);
  ASSERT_TRUE(spec) << spec.error();
  EXPECT_EQ(spec->program, "a");
  EXPECT_EQ(spec->arguments, std::vector<std::string>{"x"});
}

TEST(LaunchSpecFrom, EachFailureInItsOwnForm) {
  const std::string missing = kPath + ": ingen post för kassa";
  const std::string no_exe = "kassa: \"exe\" saknas";
  struct Case {
    std::string content, message;
  };
  const std::vector<Case> cases = {
      {"{\"kassa\": {\"exe\": \"k\xFF\"}}", kPath + ": stream did not contain valid UTF-8"},
      {std::string("\x89PNG\r\n\x1A\n\x00\x00", 10),
       kPath + ": stream did not contain valid UTF-8"},
      {R"([{"kassa": {"exe": "x"}}])", missing},
      {"{}", missing},
      {R"("kassa")", missing},
      {"null", missing},
      // On Windows a second spelling of one name is refused as such (see the duplicates below).
      {R"({"KASSA": {"exe": "x"}, "kassa ": {"exe": "x"}})", missing},
      {R"({"andra": {"kassa": {"exe": "x"}}})", missing},
      {R"({"kassa": "x.exe"})", no_exe},
      {R"({"kassa": ["x.exe"]})", no_exe},
      {R"({"kassa": null})", no_exe},
      {R"({"kassa": {}})", no_exe},
      {R"({"kassa": {"args": ["a"]}})", no_exe},
      {R"({"kassa": {"EXE": "x"}})", no_exe},
      {R"({"kassa": {"exe": 1}})", no_exe},
      {R"({"kassa": {"exe": null}})", no_exe},
      {R"({"kassa": {"exe": ["x"]}})", no_exe},
      {R"({"kassa": {"more": {"exe": "x"}}})", no_exe},
      // A NUL character would cut the program or an argument short at the system's calls.
      {R"({"kassa": {"exe": "a\u0000b"}})", "kassa: \"exe\" innehåller ett NUL-tecken"},
      {R"({"kassa": {"exe": "x", "args": ["a", 1, "b\u0000"]}})",
       "kassa: argument 3 i \"args\" innehåller ett NUL-tecken"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(outcome(lookup("kassa", c.content)), c.message) << c.content;
}

TEST(LaunchSpecFrom, AnUnreadableFileKeepsTheSystemTextBehindThePath) {
  const Result<LaunchSpec> spec =
      launch_spec_from("kassa", kPath, Failure{"No such file or directory (os error 2)"}, kFolders);
  EXPECT_EQ(outcome(spec), kPath + ": No such file or directory (os error 2)");
}

TEST(LaunchSpecFrom, JsonFaultsNameTheirLineAndColumnOnOneLine) {
  struct Case {
    std::string content;
    int line, column;
  };
  const std::vector<Case> cases = {
      {"", 1, 1},
      {"   \n\n", 3, 1},
      {"{\n  \"kassa\": {\n    \"exe\": @\n  }\n}", 3, 12},
      {"{\"kassa\": {\"exe\": \"x\"}}\n{}", 2, 1},
      {"{\"kassa\": {\"exe\": \"x\",}}", 1, 23},
      {"{\"kassa\": {\"exe\": \"x\"}", 1, 23},
      // A line break inside a string is a fault of that string, still reported on one line.
      {"{\"kassa\": {\"exe\": \"a\nb\"}}", 1, 21},
      // After a byte-order mark, counted as an editor shows the file: from the first character.
      {"\xEF\xBB\xBF{\"kassa\": @}", 1, 11},
      // A NUL byte does not end the text: what follows it is not taken unread.
      {std::string("{\"kassa\": {\"exe\": \"x\"}}\0{}", 26), 1, 24},
  };
  const std::regex form(R"(([^\n]+) at line (\d+) column (\d+))");
  for (const Case& c : cases) {
    const std::string message = outcome(lookup("kassa", c.content));
    ASSERT_TRUE(message.starts_with(kPath + ": ")) << message;
    const std::string fault = message.substr(kPath.size() + 2);
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(fault, parts, form)) << c.content << "\n" << message;
    // The reader's own prefix and position are dropped for ours.
    EXPECT_EQ(parts[1].str().find(" at line "), std::string::npos) << message;
    EXPECT_EQ(parts[1].str().find("json.exception"), std::string::npos) << message;
    EXPECT_EQ(std::stoi(parts[2]), c.line) << message;
    EXPECT_EQ(std::stoi(parts[3]), c.column) << message;
  }
}

TEST(LaunchSpecFrom, UtfEightWithItsMarkIsTheSameTableAndUtfSixteenIsNamed) {
  const std::string table = R"({"kassa": {"exe": "x"}})";
  const std::string found = "a launch spec for x";
  const std::string utf16_fault = kPath + ": filen är sparad som UTF-16 - spara den som UTF-8";
  struct Case {
    std::string label, content, outcome;
  };
  const std::vector<Case> cases = {
      {"UTF-8", table, found},
      {"UTF-8 with its mark (Notepad, PowerShell 5.1)", "\xEF\xBB\xBF" + table, found},
      {"the mark twice", "\xEF\xBB\xBF\xEF\xBB\xBF" + table,
       kPath + ": unexpected byte-order mark at line 1 column 1"},
      {"UTF-16 little-endian with its mark", "\xFF\xFE" + utf16_from_ascii(table, true),
       utf16_fault},
      {"UTF-16 big-endian with its mark", "\xFE\xFF" + utf16_from_ascii(table, false), utf16_fault},
      {"UTF-16 little-endian without a mark", utf16_from_ascii(table, true), utf16_fault},
      {"UTF-16 big-endian without a mark", utf16_from_ascii(table, false), utf16_fault},
      {"Latin-1", "{\"k\xE4ssa\": {\"exe\": \"x\"}}",
       kPath + ": stream did not contain valid UTF-8"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(lookup("kassa", c.content)), c.outcome) << c.label;
}

TEST(LaunchSpecFrom, DuplicateEntriesAndKeysAreFaultsAtTheirPlace) {
  const std::string found = "a launch spec for x";
  struct Case {
    std::string label, content, outcome;
  };
  std::vector<Case> cases = {
      {"entry twice", "{\"kassa\": {\"exe\": \"x\"},\n \"kassa\": {\"exe\": \"y\"}}",
       kPath + ": posten `kassa` finns två gånger at line 2 column 8"},
      {"another entry twice", R"({"a": 1, "kassa": {"exe": "x"}, "a": 2})",
       kPath + ": posten `a` finns två gånger at line 1 column 35"},
      {"exe twice", R"({"kassa": {"exe": "x", "exe": "y"}})",
       kPath + ": `exe` finns två gånger i posten `kassa` at line 1 column 28"},
      {"any key twice in another entry", R"({"a": {"n": 1, "n": 2}, "kassa": {"exe": "x"}})",
       kPath + ": `n` finns två gånger i posten `a` at line 1 column 18"},
      // Keys are counted per entry, and deeper objects are the program's arguments' business.
      {"the same key in two entries", R"({"a": {"exe": "y"}, "kassa": {"exe": "x"}})", found},
      {"a key twice deeper down", R"({"kassa": {"exe": "x", "o": {"n": 1, "n": 2}}})", found},
      {"a name twice in an array entry", R"({"a": [{"n": 1}, {"n": 2}], "kassa": {"exe": "x"}})",
       found},
  };
  const std::string case_fault =
      kPath +
      ": posten `Kassa` är samma som `kassa` utom stora och små bokstäver, och de skulle "
      "dela en loggfil at line 1 column 31";
  const std::string letters_fault =
      kPath +
      ": posten `ÅÄÖŁ` är samma som `åäöł` utom stora och små bokstäver, och de skulle "
      "dela en loggfil at line 1 column 41";
  const std::string kassa_kassa = R"({"kassa": {"exe": "x"}, "Kassa": {"exe": "y"}})";
  const std::string swedish = R"({"åäöł": 1, "kassa": {"exe": "x"}, "ÅÄÖŁ": 2})";
#ifdef _WIN32
  // One log file for both on Windows.
  cases.push_back({"names that differ in case", kassa_kassa, case_fault});
  cases.push_back({"Swedish letters that differ in case", swedish, letters_fault});
#else
  cases.push_back({"names that differ in case", kassa_kassa, found});
  cases.push_back({"Swedish letters that differ in case", swedish, found});
#endif
  for (const Case& c : cases) EXPECT_EQ(outcome(lookup("kassa", c.content)), c.outcome) << c.label;
}

TEST(LaunchSpecFrom, AnUnterminatedLongStringDoesNotFloodTheMessage) {
  std::string long_text;
  for (int i = 0; i < 3000; ++i) long_text += "\xC3\xA4";  // ä: a cut must not split one
  const std::string message = outcome(lookup("kassa", "{\"kassa\": {\"exe\": \"" + long_text));
  EXPECT_LT(message.size(), kPath.size() + 300) << message;
  EXPECT_TRUE(is_valid_utf8(message)) << message;
  EXPECT_NE(message.find(" at line 1 column "), std::string::npos) << message;
}

std::string nested(const std::string& open, const std::string& inner, const std::string& close,
                   int levels) {
  std::string text;
  text.reserve((open.size() + close.size()) * levels + inner.size());
  for (int i = 0; i < levels; ++i) text += open;
  text += inner;
  for (int i = 0; i < levels; ++i) text += close;
  return text;
}

TEST(LaunchSpecFrom, DeepNestingAndHugeNumbersAreOrdinaryInput) {
  constexpr int kLevels = 100000;
  const std::string deep_array = nested("[", "", "]", kLevels);
  const std::string deep_object = nested(R"({"a":)", "1", "}", kLevels);
  const std::string found = "a launch spec for x";
  struct Case {
    std::string label, content, outcome;
  };
  const std::vector<Case> cases = {
      {"deep top-level array", deep_array, kPath + ": ingen post för kassa"},
      {"deep other entry", R"({"andra": )" + deep_object + R"(, "kassa": {"exe": "x"}})", found},
      {"deep member of the entry", R"({"kassa": {"exe": "x", "deep": )" + deep_array + "}}", found},
      {"deep entry", R"({"kassa": )" + deep_object + "}", "kassa: \"exe\" saknas"},
      {"huge integer", R"({"kassa": {"exe": "x", "n": 123456789012345678901234567890}})", found},
      {"tiny number", R"({"kassa": {"exe": "x", "n": 1e-999999}})", found},
      // Beyond the range of a double, but well-formed: skipped like any number.
      {"huge argument", R"({"kassa": {"exe": "x", "args": [-1e400]}})", found},
      {"huge other entry", R"({"andra": 1e999999, "kassa": {"exe": "x"}})", found},
      {"huge top-level number", "1e400", kPath + ": ingen post för kassa"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(lookup("kassa", c.content)), c.outcome) << c.label;
}

TEST(LaunchSpecFrom, UnfinishedDeepNestingIsAFault) {
  const std::vector<std::string> cases = {
      nested("[", "", "", 100000),
      nested(R"({"kassa":)", "", "", 100000),
  };
  const std::regex form(R"([^\n]+ at line \d+ column \d+)");
  for (const std::string& content : cases) {
    const std::string message = outcome(lookup("kassa", content));
    EXPECT_TRUE(message.starts_with(kPath + ": ") &&
                std::regex_match(message.substr(kPath.size() + 2), form))
        << content.substr(0, 60) << "\n"
        << message;
  }
}

}  // namespace
}  // namespace pelto
