// The multipart/form-data writer: the exact bytes of a body, the quoting of
// names, the random boundary, file contents in chunks, and failures.
#include "client/multipart.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

using client::MultipartWriter;

TEST(MultipartWriter, FieldsThenFileThenClose) {
  testsupport::TempDir dir;
  const std::string path = dir.Write("data.csv", "a,b\r\n1,2\n");
  std::string body;
  // A fixed boundary makes the output predictable. The sink appends to body, which must outlive
  // the writer's use of it.
  MultipartWriter w(client::StringSink(body), "B0");
  ASSERT_TRUE(w.WriteField("projectId", "P1"));
  // An empty value still gives a complete part: its header, the blank line and an empty line of
  // content.
  ASSERT_TRUE(w.WriteField("name", ""));
  // The contents pass unchanged, including the mix of CRLF and bare LF in this file.
  ASSERT_TRUE(w.WriteFile("file", "data.csv", path));
  // The closing delimiter begins with a CRLF that ends the last part's content; it does not belong
  // to the file.
  ASSERT_TRUE(w.Close());
  EXPECT_EQ(body,
            "--B0\r\n"
            "Content-Disposition: form-data; name=\"projectId\"\r\n"
            "\r\n"
            "P1\r\n"
            "--B0\r\n"
            "Content-Disposition: form-data; name=\"name\"\r\n"
            "\r\n"
            "\r\n"
            "--B0\r\n"
            "Content-Disposition: form-data; name=\"file\"; filename=\"data.csv\"\r\n"
            "Content-Type: application/octet-stream\r\n"
            "\r\n"
            "a,b\r\n1,2\n"
            "\r\n--B0--\r\n");
  EXPECT_EQ(w.ContentType(), "multipart/form-data; boundary=B0");
}

TEST(MultipartWriter, NamesAreQuotedStrings) {
  // Quotes and backslashes get a backslash in front, so the two characters \" become four. CR and
  // LF are written as %0D and %0A, which keeps a name from starting a header line of its own.
  // Other bytes, such as UTF-8 text, stay as they are.
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"plain.csv", "plain.csv"},
      {R"(a"b)", R"(a\"b)"},
      {R"(a\b)", R"(a\\b)"},
      {R"(\")", R"(\\\")"},
      {"x\r\nContent-Type: text/html", "x%0D%0AContent-Type: text/html"},
      {"表格 1.xlsx", "表格 1.xlsx"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(client::EscapeFormName(c.in), c.want) << c.in;

  std::string body;
  MultipartWriter w(client::StringSink(body), "B");
  // Writes just the head of a part, here with a content type chosen by the caller. The field name
  // is escaped in the same way as the file name.
  ASSERT_TRUE(w.CreateFormFile(R"(f"ile)", R"(C:\x\"q".txt)", "text/csv"));
  EXPECT_EQ(body,
            "--B\r\nContent-Disposition: form-data; name=\"f\\\"ile\"; filename=\"C:\\\\x\\\\\\\"q\\\".txt\"\r\n"
            "Content-Type: text/csv\r\n\r\n");
}

TEST(MultipartWriter, RandomBoundary) {
  std::string a_body, b_body;
  MultipartWriter a(client::StringSink(a_body)), b(client::StringSink(b_body));
  // Sixty hex digits contain no character that would need quoting in the Content-Type header.
  EXPECT_TRUE(std::regex_match(a.Boundary(), std::regex("[0-9a-f]{60}"))) << a.Boundary();
  EXPECT_NE(a.Boundary(), b.Boundary());
  EXPECT_EQ(a.ContentType(), "multipart/form-data; boundary=" + a.Boundary());
}

TEST(MultipartWriter, FileContentsPassInChunks) {
  testsupport::TempDir dir;
  std::string content;
  // The 17 bytes beyond three full chunks make the last read a short one.
  for (size_t i = 0; i < 3 * MultipartWriter::kCopyChunkBytes + 17; ++i) content += static_cast<char>(i * 7 % 251);
  const std::string path = dir.Write("big.bin", content);
  std::string body;
  size_t largest = 0;
  MultipartWriter w(
      [&](std::string_view bytes) -> tl::expected<void, std::string> {
        // Keeps the longest single write, the part's head included, to show that the file is not
        // passed on in one piece.
        largest = std::max(largest, bytes.size());
        body.append(bytes);
        return {};
      },
      "B");
  ASSERT_TRUE(w.WriteFile("f", "big.bin", path));
  EXPECT_LE(largest, MultipartWriter::kCopyChunkBytes);
  // The head comes before the contents and Close has not been called, so the body must end with
  // exactly the file's bytes.
  EXPECT_EQ(body.substr(body.size() - content.size()), content);
}

// A file that shrinks or grows while it is copied fails the part: the form
// never goes out with other bytes than the file had when it was opened.
TEST(MultipartWriter, FileChangedWhileCopied) {
  for (const bool shrink : {true, false}) {
    SCOPED_TRACE(shrink ? "shrinks" : "grows");
    testsupport::TempDir dir;
    // Three chunks leave two unread when the file is changed after the first.
    const std::string path = dir.Write("t.csv", std::string(3 * MultipartWriter::kCopyChunkBytes, 'x'));
    std::string body;
    int calls = 0;
    MultipartWriter w(
        [&](std::string_view bytes) -> tl::expected<void, std::string> {
          body.append(bytes);
          if (++calls == 2) {  // the head, then the first chunk of the file
            if (shrink) {
              // One chunk has already been passed on, so just 10 more bytes are left where two
              // full chunks were expected.
              std::filesystem::resize_file(path, MultipartWriter::kCopyChunkBytes + 10);
            } else {
              // Appending adds 4 bytes past the size the file had at the start. The copy has to
              // notice them instead of stopping quietly at the old size.
              std::ofstream(path, std::ios::app) << "more";
            }
          }
          return {};
        },
        "B");
    auto r = w.WriteFile("file", "t.csv", path);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "source file changed during upload: " + path);
    // After a failed part the form cannot be closed, so it cannot end up looking complete.
    EXPECT_FALSE(w.Close());
  }
}

TEST(MultipartWriter, Failures) {
  testsupport::TempDir dir;
  const std::string fifo = (dir.path() / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string missing = (dir.path() / "missing.csv").string();
  const std::string folder = dir.path().string();
  struct Case {
    // Each path fails at a different point: the missing file when it is opened, the folder when it
    // is read, the FIFO because of its type.
    std::string path;
    std::string want;
  } cases[] = {
      {missing, "open " + missing + ": no such file or directory"},
      {folder, "read " + folder + ": is a directory"},
      {fifo, fifo + " is not a regular file"},  // never blocks on a FIFO without a writer
  };
  for (const auto& c : cases) {
    std::string body;
    MultipartWriter w(client::StringSink(body), "B");
    auto r = w.WriteFile("file", "x", c.path);
    ASSERT_FALSE(r) << c.path;
    EXPECT_EQ(r.error(), c.want);
    EXPECT_EQ(w.Close().error(), c.want);  // the first error sticks
  }

  // A sink that fails is not written to again.
  int calls = 0;
  // The first write fails, and the two calls after it must return the stored error without
  // reaching the sink, so the counter stays at 1.
  MultipartWriter w(
      [&](std::string_view) -> tl::expected<void, std::string> {
        ++calls;
        return tl::unexpected(std::string("pipe closed"));
      },
      "B");
  EXPECT_EQ(w.WriteField("a", "1").error(), "pipe closed");
  EXPECT_EQ(w.WriteField("b", "2").error(), "pipe closed");
  EXPECT_EQ(w.Close().error(), "pipe closed");
  EXPECT_EQ(calls, 1);

  std::string body;
  MultipartWriter closed(client::StringSink(body), "B");
  // Closing without any part still writes the final delimiter with its leading CRLF. The late
  // field is refused and leaves the body as it was.
  ASSERT_TRUE(closed.Close());
  EXPECT_FALSE(closed.WriteField("late", "x"));
  EXPECT_EQ(body, "\r\n--B--\r\n");
}

}  // namespace
