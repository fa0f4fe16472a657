// The system layer's own facts: what the programs pass on unchanged.
#include "common/system.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "common/environment.h"
#include "common/path.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace pelto {
namespace {

// Where the tests put their files: found by the standard library, not by the code under test.
std::string scratch_folder() {
  return std::filesystem::temp_directory_path().string();
}

void set_variable(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
  const std::wstring wide_name(name.begin(), name.end());
  const std::wstring wide_value = value ? std::wstring(value->begin(), value->end()) : L"";
  SetEnvironmentVariableW(wide_name.c_str(), value ? wide_value.c_str() : nullptr);
#else
  if (value) {
    setenv(name.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name.c_str());
  }
#endif
}

TEST(ReadFile, ReportsTheSystemCodeForAMissingFileAndAMissingFolder) {
  const std::string folder = join_path(scratch_folder(), "pelto-platform-test-missing");
  Result<std::string> missing_file = read_file(join_path(scratch_folder(), "pelto-no-such-file"));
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
  const std::string path = join_path(scratch_folder(), "pelto-platform-test-bytes");
  const std::string bytes("a\r\nb\0c\xff", 7);
  std::ofstream(path, std::ios::binary) << bytes;
  Result<std::string> content = read_file(path);
  std::remove(path.c_str());
  ASSERT_TRUE(content);
  EXPECT_EQ(content.value(), bytes);
}

TEST(ReadFileIfPresent, OnlyAFileOrFolderThatIsNotThereCountsAsMissing) {
  const std::string folder = join_path(scratch_folder(), "pelto-system-test-present");
  std::filesystem::create_directories(folder);
  const std::string file = join_path(folder, "display.json");
  std::ofstream(file, std::ios::binary) << "{}";

  Result<std::optional<std::string>> present = read_file_if_present(file);
  ASSERT_TRUE(present);
  EXPECT_EQ(present.value(), std::optional<std::string>("{}"));
  for (const std::string& missing :
       {join_path(folder, "missing.json"), join_path(join_path(folder, "missing"), "display.json"),
        // A file where a folder should be, and a name longer than any the system keeps.
        join_path(file, "x.json"), join_path(folder, std::string(300, 'a') + ".json")}) {
    Result<std::optional<std::string>> absent = read_file_if_present(missing);
    ASSERT_TRUE(absent) << missing << ": " << absent.error();
    EXPECT_FALSE(absent.value().has_value()) << missing;
  }
  // A folder is there, only not readable as a file.
  Result<std::optional<std::string>> of_folder = read_file_if_present(folder);
  EXPECT_FALSE(of_folder) << folder;
  std::filesystem::remove_all(folder);
}

TEST(CreateFolders, MakesEveryMissingFolderOnTheWayAndTakesOnesThatAreThere) {
  const std::string top = join_path(scratch_folder(), "pelto-system-test-folders");
  std::filesystem::remove_all(top);
  const std::string deep = join_path(join_path(top, "a"), "b");
  for (int round = 0; round < 2; ++round) {
    Result<Done> made = create_folders(deep, 0700);
    EXPECT_TRUE(made) << made.error();
    EXPECT_TRUE(std::filesystem::is_directory(deep));
  }
#ifndef _WIN32
  // The mode is for each new folder, the top one included.
  for (const std::string& folder : {top, deep}) {
    struct stat info;
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0) << folder;
  }
#endif
  std::filesystem::remove_all(top);
}

TEST(CreateFolders, NamesTheFirstFolderThatCannotBeMadeOrTheFileInTheWay) {
  const std::string top = join_path(scratch_folder(), "pelto-system-test-in-the-way");
  std::filesystem::remove_all(top);
  std::filesystem::create_directories(top);
  const std::string file = join_path(top, "file");
  std::ofstream(file, std::ios::binary) << "x";
#ifdef _WIN32
  const std::string not_a_folder = " (os error 267)";
#else
  const std::string not_a_folder = " (os error 20)";
#endif
  struct Case {
    std::string path, named;
    std::optional<std::string> ending;
  };
  const std::vector<Case> cases = {
      {file, file, not_a_folder},
      {join_path(join_path(file, "x"), "y"), join_path(file, "x"), std::nullopt},
  };
  for (const Case& c : cases) {
    Result<Done> made = create_folders(c.path, 0755);
    ASSERT_FALSE(made) << c.path;
    EXPECT_TRUE(made.error().starts_with(c.named + ": ")) << made.error();
    if (c.ending) {
      EXPECT_TRUE(made.error().ends_with(*c.ending)) << made.error();
    }
  }
  std::filesystem::remove_all(top);
}

TEST(OpenForAppending, CreatesTheFileAndNeverTruncatesIt) {
  const std::string path = join_path(scratch_folder(), "pelto-system-test-append");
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

bool is_open(NativeFile file) {
#ifdef _WIN32
  DWORD flags = 0;
  return GetHandleInformation(file, &flags) != 0;
#else
  return fcntl(file, F_GETFD) != -1;
#endif
}

TEST(ScopedFile, TheLastOwnerClosesTheFileAndAReplacedOneIsClosedAtOnce) {
  const std::string path = join_path(temporary_folder(), "pelto-system-test-scoped");
  Result<NativeFile> first = open_for_appending(path);
  Result<NativeFile> second = open_for_appending(path);
  ASSERT_TRUE(first && second);
  std::optional<ScopedFile> owner;
  {
    ScopedFile opened(first.value());
    owner.emplace(std::move(opened));
  }
  EXPECT_TRUE(is_open(first.value())) << "a moved-from owner closes nothing";
  *owner = ScopedFile(second.value());
  EXPECT_FALSE(is_open(first.value()));
  EXPECT_TRUE(is_open(second.value()));
  owner.reset();
  EXPECT_FALSE(is_open(second.value()));
  std::remove(path.c_str());
}

TEST(OpenForReadingAlongside, ReadsTheLastByteOfTheSameFileWhateverBecomesOfItsName) {
  const std::string path = join_path(scratch_folder(), "pelto-system-test-alongside");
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

// Reading or appending to these would wait for whoever is at the other end, for ever.
TEST(NotARegularFile, IsRefusedWithoutWaiting) {
#ifdef _WIN32
  const std::string pipe =
      "\\\\.\\pipe\\pelto-system-test-" + std::to_string(GetCurrentProcessId());
  const std::wstring wide_pipe(pipe.begin(), pipe.end());
  // One instance of the pipe for each of the three opens below.
  std::vector<HANDLE> servers;
  for (int i = 0; i < 3; ++i) {
    servers.push_back(CreateNamedPipeW(wide_pipe.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE,
                                       PIPE_UNLIMITED_INSTANCES, 512, 512, 0, nullptr));
    ASSERT_NE(servers.back(), INVALID_HANDLE_VALUE);
  }
  const std::vector<std::string> others = {pipe, "NUL"};
#else
  const std::string pipe = join_path(scratch_folder(), "pelto-system-test-fifo");
  std::remove(pipe.c_str());
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const std::vector<std::string> others = {pipe, "/dev/null"};
#endif
  for (const std::string& path : others) {
    Result<std::string> read = read_file(path);
    ASSERT_FALSE(read) << path;
    EXPECT_EQ(read.error(), kNotRegularFile) << path;
    Result<std::optional<std::string>> present = read_file_if_present(path);
    ASSERT_FALSE(present) << path;
    EXPECT_EQ(present.error(), kNotRegularFile) << path;
    // A pipe without a reader may also be refused by the system itself.
    Result<NativeFile> appended = open_for_appending(path);
    EXPECT_FALSE(appended) << path;
  }
#ifdef _WIN32
  for (HANDLE server : servers) CloseHandle(server);
#else
  std::remove(pipe.c_str());
#endif
}

TEST(FolderFromEnvironment, EmptyCountsAsUnsetAndARelativeValueIsMadeFull) {
  const std::string name = "PELTO_TEST_FOLDER";
  const std::optional<std::string> working = current_folder();
  ASSERT_TRUE(working.has_value());
  ASSERT_TRUE(is_absolute_path(*working)) << *working;
  const std::string absolute = join_path(scratch_folder(), "pd");
  struct Case {
    std::optional<std::string> value, folder;
  };
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {absolute, absolute},
      {"pd", join_path(*working, "pd")},
  };
  for (const Case& c : cases) {
    set_variable(name, c.value);
    EXPECT_EQ(folder_from_environment(name), c.folder) << c.value.value_or("(unset)");
  }
  set_variable(name, std::nullopt);
}

TEST(TemporaryFolder, IsTheSystemsOwn) {
#ifdef _WIN32
  const std::string folder = temporary_folder();
  EXPECT_TRUE(is_absolute_path(folder)) << folder;
  EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
#else
  const std::optional<std::string> saved = environment_variable("TMPDIR");
  struct Case {
    std::optional<std::string> value;
    std::string folder;
  };
  const std::vector<Case> cases = {
      {"/var/tmp/kassa", "/var/tmp/kassa"}, {"", "/tmp"}, {std::nullopt, "/tmp"}};
  for (const Case& c : cases) {
    set_variable("TMPDIR", c.value);
    EXPECT_EQ(temporary_folder(), c.folder) << c.value.value_or("(unset)");
  }
  set_variable("TMPDIR", saved);
#endif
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

namespace pelto {
namespace {

TEST(IsFileAt, FollowsTheOpenFileNotItsName) {
  const std::string folder = join_path(scratch_folder(), "pelto-is-file-at-test");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string log = join_path(folder, "kassa.log");
  const std::string moved = join_path(folder, "kassa.log.1");
  Result<NativeFile> file = open_for_appending(log);
  ASSERT_TRUE(file.ok()) << file.error();
  ScopedFile open(file.value());
  EXPECT_TRUE(is_file_at(open.get(), log));
  EXPECT_FALSE(is_file_at(open.get(), moved)) << "nothing there yet";
  ASSERT_TRUE(rename_replacing(log, moved));
  EXPECT_FALSE(is_file_at(open.get(), log));
#ifndef _WIN32
  // (Wine gives a renamed file's open handle the volume serial number 0: there the handle no
  // longer matches any name, which makes the host open its log by the name anew, as it should.)
  EXPECT_TRUE(is_file_at(open.get(), moved));
#endif
  Result<NativeFile> fresh = open_for_appending(log);
  ASSERT_TRUE(fresh.ok()) << fresh.error();
  ScopedFile another(fresh.value());
  EXPECT_FALSE(is_file_at(open.get(), log)) << "a new file by the old name is another file";
  EXPECT_TRUE(is_file_at(another.get(), log));
}

}  // namespace
}  // namespace pelto
