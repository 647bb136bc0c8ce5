// Files on Windows: bytes written and read unchanged (no line-end
// translation), replacing a file that exists (also through a staged file),
// folders made with either separator, own files that are folders or devices
// refused, paths past 260 characters, file times, the profile folder as home.
#include <io.h>

#include <fcntl.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "platform/civil_time.h"
#include "platform/file_ops.h"
#include "platform/home.h"
#include "platform/local_files.h"
#include "platform/paths.h"
#include "platform/staged_file.h"
#include "windows_test_util.h"

namespace {

TEST(WindowsFiles, BytesRoundTripWithoutLineEndTranslation) {
  TempDir dir;
  const std::string path = dir.path + "\\data.txt";
  const std::string data = "a\nb\r\nc\x1a" "d";
  ASSERT_TRUE(platform::WriteWholeFile(path, data, 0600));
  auto back = platform::ReadRegularFile(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, data);
  EXPECT_EQ(std::filesystem::file_size(std::filesystem::path(platform::Utf16(path))), data.size());
}

TEST(WindowsFiles, ReplaceFileOverAnExistingOne) {
  TempDir dir;
  const std::string target = dir.path + "\\config.yaml";
  ASSERT_TRUE(platform::WriteWholeFile(target, "old", 0600));
  std::string tmp = target + ".tmp-XXXXXX";
  const int fd = platform::MakeTempFile(tmp);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(tmp.find("XXXXXX"), std::string::npos);
  ASSERT_EQ(_write(fd, "new", 3), 3);
  EXPECT_EQ(platform::SyncFile(fd), 0);
  EXPECT_EQ(platform::SetOwnerOnly(fd), 0);
  _close(fd);
  ASSERT_EQ(platform::ReplaceFile(tmp, target), 0);
  EXPECT_EQ(*platform::ReadRegularFile(target), "new");
  EXPECT_EQ(*platform::EntryTypeOf(tmp), platform::EntryType::kMissing);
}

TEST(WindowsFiles, EntryTypesAndRealPath) {
  TempDir dir;
  const std::string file = dir.path + "/f";
  ASSERT_TRUE(platform::WriteWholeFile(file, "x", 0600));
  EXPECT_EQ(*platform::EntryTypeOf(file), platform::EntryType::kRegular);
  EXPECT_EQ(*platform::EntryTypeOf(dir.path), platform::EntryType::kDirectory);
  EXPECT_EQ(*platform::EntryTypeOf(dir.path + "\\none"), platform::EntryType::kMissing);
  auto real = platform::RealPath(dir.path + "\\.\\");
  ASSERT_TRUE(real);
  EXPECT_EQ(std::filesystem::path(platform::Utf16(*real)), std::filesystem::path(platform::Utf16(dir.path)));
  EXPECT_FALSE(platform::RealPath(dir.path + "\\none"));
}

TEST(WindowsFiles, DirectoriesWithEitherSeparator) {
  TempDir dir;
  ASSERT_TRUE(platform::MakeDirectories(dir.path + "\\a/b\\c", 0700));
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(platform::Utf16(dir.path + "\\a\\b\\c"))));
  ASSERT_TRUE(platform::MakePrivateDir(dir.path + "\\a\\b\\c"));  // existing: fine
  ASSERT_TRUE(platform::WriteWholeFile(dir.path + "\\file", "x", 0600));
  auto blocked = platform::MakeDirectories(dir.path + "\\file\\sub", 0700);
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().rfind("mkdir " + dir.path + "\\file", 0), 0u) << blocked.error();
}

TEST(WindowsFiles, OwnFilesMustBeRegular) {
  TempDir dir;
  auto opened = platform::OpenOwnFile(dir.path, _O_RDWR | _O_CREAT, 0600);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), dir.path + " is not a regular file");
  EXPECT_TRUE(platform::CheckOwnFileIfPresent(dir.path + "\\none"));
  auto read_dir = platform::ReadRegularFile(dir.path);
  ASSERT_FALSE(read_dir);
  EXPECT_EQ(read_dir.error().kind, platform::InputError::Kind::Read);
}

// A device, also under a name with an extension as Windows reads it, is
// refused by its name before anything is opened (also the names Wine makes
// no device of), and through the handle opened: never written, and nothing
// of its name is made. A file that is there is cut short only once it is
// known to be one.
TEST(WindowsFiles, OwnFilesRefuseDevices) {
  TempDir dir;
  for (const std::string& device :
       {std::string("NUL"), std::string("nul.txt"), std::string("aux.txt"), std::string("\\\\.\\NUL"),
        dir.path + "\\nul.txt", dir.path + "\\Aux .log", std::string("CON"), std::string("COM0"),
        dir.path + "\\LPT\u00b9", dir.path + "/conin$.txt", dir.path + "\\CONOUT$"}) {
    SCOPED_TRACE(device);
    auto present = platform::CheckOwnFileIfPresent(device);
    ASSERT_FALSE(present);
    EXPECT_EQ(present.error(), device + " is not a regular file");
    auto written = platform::WriteWholeFile(device, "data", 0600);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), device + " is not a regular file");
    auto opened = platform::OpenOwnFile(device, _O_WRONLY | _O_CREAT | _O_TRUNC, 0600);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), device + " is not a regular file");
  }
  EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::path(platform::Utf16(dir.path))));

  const std::string file = dir.path + "\\样本.txt";
  ASSERT_TRUE(platform::WriteWholeFile(file, "a longer text", 0600));
  auto kept = platform::OpenOwnFile(file, _O_RDWR | _O_CREAT, 0600);
  ASSERT_TRUE(kept) << kept.error();
  _close(*kept);
  EXPECT_EQ(*platform::ReadRegularFile(file), "a longer text");
  ASSERT_TRUE(platform::WriteWholeFile(file, "ab", 0600));
  EXPECT_EQ(*platform::ReadRegularFile(file), "ab");
}

// A staged file takes its target's place only when committed: given up, it
// leaves the target as it was and nothing beside it. A folder or a device at
// the target is refused before anything is made.
TEST(WindowsFiles, StagedFileReplacesTheTargetOnlyOnCommit) {
  TempDir dir;
  const std::filesystem::path folder(platform::Utf16(dir.path));
  const auto entries = [&] {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++n;
    return n;
  };
  const std::string target = dir.path + "\\样本.txt";
  ASSERT_TRUE(platform::WriteWholeFile(target, "the earlier content", 0600));
  {
    auto file = platform::StagedFile::Begin(target, 0666);
    ASSERT_TRUE(file) << file.error();
    ASSERT_TRUE(file->Write("lost"));
    EXPECT_EQ(*platform::ReadRegularFile(target), "the earlier content");
  }
  EXPECT_EQ(*platform::ReadRegularFile(target), "the earlier content");
  EXPECT_EQ(entries(), 1u);

  auto file = platform::StagedFile::Begin(target, 0666);
  ASSERT_TRUE(file) << file.error();
  ASSERT_TRUE(file->Write("new"));
  ASSERT_TRUE(file->Commit());
  EXPECT_EQ(*platform::ReadRegularFile(target), "new");
  EXPECT_EQ(entries(), 1u);

  for (const std::string& refused : {dir.path, dir.path + "\\nul.txt", std::string("NUL")}) {
    SCOPED_TRACE(refused);
    auto begun = platform::StagedFile::Begin(refused, 0666);
    EXPECT_EQ(begun ? "begun" : begun.error(), refused + " is not a regular file");
  }
  EXPECT_EQ(entries(), 1u);
}

TEST(WindowsFiles, ReadAtReadsAtTheOffset) {
  TempDir dir;
  const std::string path = dir.path + "\\r";
  ASSERT_TRUE(platform::WriteWholeFile(path, "0123456789", 0600));
  const int fd = platform::OpenForReading(path);
  ASSERT_GE(fd, 0);
  char buf[4] = {};
  EXPECT_EQ(platform::ReadAt(fd, buf, 3, 6), 3);
  EXPECT_EQ(std::string(buf, 3), "678");
  EXPECT_EQ(platform::ReadAt(fd, buf, 3, 10), 0);
  auto stamp = platform::StampOf(fd);
  ASSERT_TRUE(stamp);
  EXPECT_TRUE(stamp->regular);
  EXPECT_EQ(stamp->size, 10);
  _close(fd);
}

// A file time set to the 100 nanoseconds is read back as Unix nanoseconds.
TEST(WindowsFiles, StampOfGivesUnixNanoseconds) {
  TempDir dir;
  const std::string path = dir.path + "\\t";
  ASSERT_TRUE(platform::WriteWholeFile(path, "x", 0600));
  const int fd = platform::OpenForReading(path);
  ASSERT_GE(fd, 0);
  // 2024-05-06 07:08:09.1234567 UTC
  const uint64_t ticks = 116444736000000000u + 17149792891234567u;
  FILETIME ft{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
  const HANDLE h = CreateFileW(platform::Utf16(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &ft));
  CloseHandle(h);
  auto stamp = platform::StampOf(fd);
  _close(fd);
  ASSERT_TRUE(stamp);
  EXPECT_EQ(stamp->mtime_ns, 1714979289123456700);
}

// Paths past 260 characters, relative or absolute, with either separator:
// folders made, files written, read, renamed, walked and removed.
TEST(WindowsFiles, LongPaths) {
  TempDir dir;
  std::string rel = "deep";
  for (int i = 10; i < 34; ++i) rel += (i % 2 == 0 ? "\\folder-" : "/folder-") + std::to_string(i) + "-样本";
  const std::string deep = dir.path + "\\" + rel;
  ASSERT_GT(deep.size(), 300u);
  ASSERT_TRUE(platform::MakeDirectories(deep, 0700));
  EXPECT_TRUE(platform::IsFolder(deep));
  const std::string file = deep + "\\r.csv";
  ASSERT_TRUE(platform::WriteWholeFile(file, "x,y\n", 0600));
  EXPECT_TRUE(platform::CheckOwnFileIfPresent(file));
  EXPECT_EQ(*platform::EntryTypeOf(file), platform::EntryType::kRegular);
  EXPECT_EQ(*platform::ReadRegularFile(file), "x,y\n");

  std::string tmp = deep + "\\r.csv.tmp-XXXXXX";
  const int fd = platform::MakeTempFile(tmp);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(_write(fd, "new", 3), 3);
  _close(fd);
  ASSERT_EQ(platform::ReplaceFile(tmp, file), 0);
  // The same file through a path relative to the working folder.
  const std::wstring was = std::filesystem::current_path().wstring();
  std::filesystem::current_path(std::filesystem::path(platform::Utf16(dir.path)));
  auto relative = platform::ReadRegularFile(rel + "/r.csv");
  const std::vector<std::string> walked = platform::FilesUnder("deep");
  std::filesystem::current_path(std::filesystem::path(was));
  ASSERT_TRUE(relative);
  EXPECT_EQ(*relative, "new");
  std::string shown = rel + "/r.csv";
  std::replace(shown.begin(), shown.end(), '\\', '/');
  EXPECT_EQ(walked, std::vector<std::string>{shown});

  EXPECT_EQ(platform::RemoveFile(file), 0);
  EXPECT_EQ(*platform::EntryTypeOf(file), platform::EntryType::kMissing);
}

TEST(WindowsFiles, HomeIsTheProfileFolder) {
  SetEnvironmentVariableW(L"USERPROFILE", L"C:\\Users\\测试");
  EXPECT_EQ(platform::HomeFolder(), "C:\\Users\\测试");
  EXPECT_TRUE(platform::IsPathSeparator('\\'));
  EXPECT_TRUE(platform::IsPathSeparator('/'));
}

TEST(WindowsTime, UtcRoundTrip) {
  std::tm tm{};
  ASSERT_TRUE(platform::UtcTime(1700000000, tm));
  EXPECT_EQ(tm.tm_year, 123);
  EXPECT_EQ(tm.tm_hour, 22);
  EXPECT_EQ(platform::FromUtc(tm), 1700000000);
  // Fields out of range carry over, as timegm does.
  tm.tm_mday += 31;
  EXPECT_EQ(platform::FromUtc(tm), 1700000000 + 31 * 86400);
  EXPECT_EQ(tm.tm_mon, 11);
  EXPECT_EQ(tm.tm_mday, 15);
  // Each month of a leap year, and a token's far expiry.
  const std::time_t firsts[] = {1704067200, 1706745600, 1709251200, 1711929600, 1714521600, 1717200000,
                                1719792000, 1722470400, 1725148800, 1727740800, 1730419200, 1733011200};
  for (int m = 0; m < 12; ++m) {
    std::tm first{};
    first.tm_year = 124;
    first.tm_mon = m;
    first.tm_mday = 1;
    EXPECT_EQ(platform::FromUtc(first), firsts[m]) << m;
  }
  std::tm last{};
  last.tm_year = 9999 - 1900;
  last.tm_mon = 11;
  last.tm_mday = 31;
  last.tm_hour = 23;
  last.tm_min = 59;
  last.tm_sec = 59;
  EXPECT_EQ(platform::FromUtc(last), 253402300799);
}

}  // namespace
