// The system layer's own facts: what the programs pass on unchanged.
#include "common/system.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "common/path.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace pelto {
namespace {

std::string temporary_folder() {
  return std::filesystem::temp_directory_path().string();
}

TEST(ReadFile, ReportsTheSystemCodeForAMissingFileAndAMissingFolder) {
  const std::string folder = join_path(temporary_folder(), "pelto-platform-test-missing");
  Result<std::string> missing_file = read_file(join_path(temporary_folder(), "pelto-no-such-file"));
  ASSERT_FALSE(missing_file);
  EXPECT_TRUE(missing_file.error().ends_with(" (os error 2)")) << missing_file.error();

  Result<std::string> missing_folder = read_file(join_path(folder, "services.json"));
  ASSERT_FALSE(missing_folder);
#ifdef _WIN32
  EXPECT_TRUE(missing_folder.error().ends_with(" (os error 3)")) << missing_folder.error();
#else
  EXPECT_TRUE(missing_folder.error().ends_with(" (os error 2)")) << missing_folder.error();
#endif
}

TEST(ReadFile, ReturnsTheBytesUnchanged) {
  const std::string path = join_path(temporary_folder(), "pelto-platform-test-bytes");
  const std::string bytes("a\r\nb\0c\xff", 7);
  std::ofstream(path, std::ios::binary) << bytes;
  Result<std::string> content = read_file(path);
  std::remove(path.c_str());
  ASSERT_TRUE(content);
  EXPECT_EQ(content.value(), bytes);
}

TEST(ReadFileIfPresent, OnlyAFileOrFolderThatIsNotThereCountsAsMissing) {
  const std::string folder = join_path(temporary_folder(), "pelto-system-test-present");
  std::filesystem::create_directories(folder);
  const std::string file = join_path(folder, "display.json");
  std::ofstream(file, std::ios::binary) << "{}";

  Result<std::optional<std::string>> present = read_file_if_present(file);
  ASSERT_TRUE(present);
  EXPECT_EQ(present.value(), std::optional<std::string>("{}"));
  for (const std::string& missing : {join_path(folder, "missing.json"),
                                     join_path(join_path(folder, "missing"), "display.json")}) {
    Result<std::optional<std::string>> absent = read_file_if_present(missing);
    ASSERT_TRUE(absent) << missing << ": " << absent.error();
    EXPECT_FALSE(absent.value().has_value()) << missing;
  }
  // A folder is there, only not readable as a file.
  Result<std::optional<std::string>> of_folder = read_file_if_present(folder);
  EXPECT_FALSE(of_folder) << folder;
  std::filesystem::remove_all(folder);
}

TEST(OpenForAppending, CreatesTheFileAndNeverTruncatesIt) {
  const std::string path = join_path(temporary_folder(), "pelto-system-test-append");
  std::ofstream(path, std::ios::binary) << "first\n";
  for (const char* line : {"second\n", "third\n"}) {
    Result<NativeFile> file = open_for_appending(path);
    ASSERT_TRUE(file) << file.error();
    write_all(file.value(), line);
    close_file(file.value());
  }
  Result<std::string> content = read_file(path);
  std::remove(path.c_str());
  ASSERT_TRUE(content);
  EXPECT_EQ(content.value(), "first\nsecond\nthird\n");
}

TEST(OpenForReadingAlongside, ReadsTheLastByteOfTheSameFileWhateverBecomesOfItsName) {
  const std::string path = join_path(temporary_folder(), "pelto-system-test-alongside");
  const std::string moved = path + "-moved";
  std::remove(path.c_str());
  Result<NativeFile> file = open_for_appending(path);
  ASSERT_TRUE(file) << file.error();
  std::optional<NativeFile> reader = open_for_reading_alongside(file.value(), path);
  ASSERT_TRUE(reader);
  EXPECT_FALSE(last_byte(*reader));  // empty
  write_all(file.value(), "abc");
  EXPECT_EQ(last_byte(*reader), 'c');
  std::filesystem::rename(path, moved);
  write_all(file.value(), "d\n");
  EXPECT_EQ(last_byte(*reader), '\n');
  std::filesystem::remove(moved);
  write_all(file.value(), "e");
  EXPECT_EQ(last_byte(*reader), 'e');
  close_file(*reader);
  close_file(file.value());
}

TEST(SystemErrorText, HasTheMessageThenTheCode) {
  const std::string text = system_error_text(2);
  EXPECT_TRUE(text.ends_with(" (os error 2)")) << text;
  EXPECT_GT(text.size(), std::string(" (os error 2)").size());
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_EQ(text.find('\r'), std::string::npos);
}

TEST(EnvironmentVariable, TellsUnsetFromEmpty) {
  EXPECT_FALSE(environment_variable("PELTO_TEST_SURELY_UNSET").has_value());
#ifdef _WIN32
  _putenv_s("PELTO_TEST_EMPTY", "");  // the CRT removes a variable set to ""
  SetEnvironmentVariableW(L"PELTO_TEST_EMPTY", L"");
#else
  setenv("PELTO_TEST_EMPTY", "", 1);
#endif
  std::optional<std::string> empty = environment_variable("PELTO_TEST_EMPTY");
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(*empty, "");
}

TEST(OwnProgramPath, NamesThisTestProgram) {
  std::optional<std::string> path = own_program_path();
  ASSERT_TRUE(path.has_value());
  EXPECT_NE(path->find("pelto_common_unit_tests"), std::string::npos) << *path;
  EXPECT_TRUE(parent_folder(*path).has_value()) << *path;
}

}  // namespace
}  // namespace pelto
