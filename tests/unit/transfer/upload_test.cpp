// The library side of the uploads: the platform's row validation, the
// storage-path rewrite, random ids, the web upload's answer and its streamed
// form.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <vector>

#include "client/form_stream.h"
#include "config/config.h"
#include "jsonv/json.h"
#include "support/temp_dir.h"
#include "transfer/random_hex.h"
#include "transfer/upload_other.h"
#include "transfer/upload_rows.h"
#include "transfer/uploader.h"

namespace {

// Checks the parts of the uploads that need no server: reading the platform's answers, rewriting
// paths, making ids and streaming the multipart form. Answers are written as JSON text, parsed by
// this helper and handed to the function under test. The form tests build a form from files in a
// temporary folder and read it to its end, comparing the bytes or the error it stops with. Some
// change the files between two reads, so they rely on the form reading its sources as it goes. A
// text that does not parse fails the test and continues as a default value.
jsonv::Value J(const std::string& text) {
  auto v = jsonv::Parse(text);
  EXPECT_TRUE(v) << text;
  return v ? *v : jsonv::Value();
}

// Comparing the items as one JSON text checks their order, number and every written field at once,
// and shows the whole list when a case fails.
std::string Items(const std::vector<transfer::UploadFailedItem>& items) {
  jsonv::Array a;
  for (const auto& i : items) a.push_back(i.ToJSON());
  return jsonv::Write(jsonv::Value(std::move(a)));
}

TEST(UploadRows, RefusedRowsOfAnAnswer) {
  const std::string hint = R"("hint":"请检查表格表头、必填字段、字段格式和字段值域")";
  // Business code and hint are the same for each refused row, so a case states just the index,
  // path and message. The values are pasted in unescaped and must hold no quote or backslash.
  auto item = [&](int index, const std::string& path, const std::string& message) {
    return R"({"item_index":)" + std::to_string(index) + R"(,"file_path":")" + path +
           R"(","business_code":10013,"message":")" + message + "\"," + hint + "}";
  };
  // A row is refused when its tipsMap holds at least one non-empty text; several are joined with
  // "; ". A usable rowNum becomes the index and the 【Row N】 prefix. Without one the index is the
  // place among the refused rows, counted from 1, and there is no prefix: with refused, passed,
  // refused, the last gets 2, not 3. The file path is taken from fastq1, file_path or filePath,
  // and file_path wins over filePath.
  struct Case {
    const char* name;
    std::string answer;
    std::string want;  // the items as JSON
  } cases[] = {
      {"list under data", R"({"data":[{"tipsMap":{"a":"bad"},"rowNum":3,"fastq1":"/f1","fastq2":"/f2"}]})",
       "[" + item(3, "/f1", "【Row 3】bad") + "]"},
      {"records when data is no list", R"({"data":{"n":1},"records":[{"tipsMap":{"a":"bad"},"filePath":"/p"}]})",
       "[" + item(1, "/p", "bad") + "]"},
      {"bare list", R"([{"tipsMap":{"a":"x","b":"y"},"rowNum":2,"file_path":"/q","filePath":"/r"}])",
       "[" + item(2, "/q", "【Row 2】x; y") + "]"},
      {"empty or numeric tips pass", R"([{"tipsMap":{"a":"","b":5}},{"tipsMap":"bad"},{"rowNum":4},"text"])", "[]"},
      {"position among the refused rows", R"([{"tipsMap":{"a":"x"},"rowNum":7},{"tipsMap":{}},{"tipsMap":{"a":"y"}}])",
       "[" + item(7, "", "【Row 7】x") + "," + item(2, "", "y") + "]"},
      {"fraction truncated", R"([{"tipsMap":{"a":"x"},"rowNum":4.9}])", "[" + item(4, "", "【Row 4】x") + "]"},
      {"beyond 64 bits counts as none", R"([{"tipsMap":{"a":"x"},"rowNum":1e300}])", "[" + item(1, "", "x") + "]"},
      {"row number as text counts as none", R"([{"tipsMap":{"a":"x"},"rowNum":"9"}])", "[" + item(1, "", "x") + "]"},
      {"no list", R"({"data":null})", "[]"},
      {"a number", "5", "[]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Items(transfer::ParseFastqValidationFailedItems(J(c.answer))), c.want) << c.name;
  }
}

TEST(UploadOther, StoragePath) {
  config::Config cfg;
  cfg.DataWorkPath = "/mnt/work";
  cfg.SharePersonalPath = "/mnt/share";
  // SharePersonalPath stays empty here, which must leave share paths as they are instead of
  // cutting their prefix off.
  config::Config work_only;
  work_only.DataWorkPath = "/mnt/work";
  // A prefix counts only as whole path segments, so /data/workspace is left alone, but the search
  // goes on behind it and still finds a later /data/work. Just the first match is replaced:
  // /data/work/data/work/a becomes /mnt/work/data/work/a. Without a config the path comes back
  // unchanged.
  struct Case {
    const config::Config* cfg;
    const char* path;
    const char* want;
  } cases[] = {
      {&cfg, "/data/work/u1/a.fq", "/mnt/work/u1/a.fq"},
      {&cfg, "/x/data/work/a", "/x/mnt/work/a"},
      {&cfg, "/data/work", "/mnt/work"},
      {&cfg, "/data/workspace/a", "/data/workspace/a"},
      {&cfg, "/data/workspace/data/work/a", "/data/workspace/mnt/work/a"},
      {&cfg, "/data/work/data/work/a", "/mnt/work/data/work/a"},
      {&cfg, "/data/share-personal/b", "/mnt/share/b"},
      {&cfg, "/data/share-personally/b", "/data/share-personally/b"},
      {&work_only, "/data/share-personal/b", "/data/share-personal/b"},
      {nullptr, "/data/work/a", "/data/work/a"},
  };
  for (const auto& c : cases) EXPECT_EQ(transfer::ToStoragePath(c.path, c.cfg), c.want) << c.path;
}

TEST(RandomHex, LowerHexDigits) {
  const std::string a = transfer::RandomHex(16), b = transfer::RandomHex(16);
  // The argument counts bytes and each byte gives two digits, so 16 yields 32.
  EXPECT_TRUE(std::regex_match(a, std::regex("[0-9a-f]{32}"))) << a;
  // Two draws of 128 random bits do not collide in practice, so equal values would mean a source
  // that repeats itself.
  EXPECT_NE(a, b);
  EXPECT_EQ(transfer::RandomHex(0), "");
}

TEST(WebUploadAnswer, Counts) {
  auto r = transfer::ReadWebUploadAnswer(
      J(R"({"uploadDataList":[{"flag":true,"fileName":"a.txt","out":{"code":0}}],"faildMap":{"c.txt":1,"d.txt":null}})"));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->success_count, 1);
  // Each key of faildMap is one failed file whatever its value, so the null of d.txt counts too.
  EXPECT_EQ(r->failed_count, 2);
  // One uploaded and two failed entries share the list, with the uploaded one first.
  ASSERT_EQ(r->files.size(), 3u);
  EXPECT_TRUE(r->files[0].flag);
  EXPECT_EQ(r->files[0].file_name, "a.txt");
  EXPECT_FALSE(r->files[1].flag);
  EXPECT_FALSE(r->files[2].flag);

  // A field of the wrong type is refused, not read as empty: an object for the list, text for the
  // flag, a list for the map, and an answer that is no object at all.
  for (const char* bad : {R"({"uploadDataList":{}})", R"({"uploadDataList":[{"flag":"yes"}]})", R"({"faildMap":[]})",
                          R"("text")"}) {
    EXPECT_FALSE(transfer::ReadWebUploadAnswer(J(bad))) << bad;
  }
  // No answer at all is different from a malformed one: it succeeds with no files.
  auto none = transfer::ReadWebUploadAnswer(std::nullopt);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->files.empty());
}

// A source as the check before the upload counts it.
transfer::LocalSource Source(const std::string& path) {
  // The size is taken at this moment and later compared with what is read. The file must exist, as
  // this form of file_size throws when it does not.
  return {path, transfer::LocalBaseName(path), static_cast<int64_t>(std::filesystem::file_size(path))};
}

// Everything a form's reader gives, and how it ended ("" or the error).
std::pair<std::string, std::string> Drain(const client::BodyReader& read, const std::function<void(size_t)>& at = {}) {
  std::string body;
  char buf[4096];
  for (;;) {
    auto n = read(buf, sizeof buf);
    // The bytes read before the failure are returned along with the error, so a test can check how
    // far the body got.
    if (!n) return {body, n.error()};
    if (*n == 0) return {body, ""};
    body.append(buf, *n);
    // Called between two reads with the total so far; this is where tests remove or change a
    // source while the body is under way.
    if (at) at(body.size());
  }
}

TEST(WebUploadForm, FieldsThenFiles) {
  testsupport::TempDir dir;
#ifdef _WIN32
  // No double quote in a Windows file name: its escaping is checked on POSIX.
  const std::string b_name = "b.txt", b_sent = "b.txt";
#else
  // The quote would end the filename value early, so it is sent with a backslash before it.
  const std::string b_name = "q\"b.txt", b_sent = "q\\\"b.txt";
#endif
  const std::string a = dir.Write("a.txt", "alpha"), b = dir.Write(b_name, "beta");
  // The fifth value is empty, and the expected body below has no field for it: an empty one is
  // left out, not sent blank.
  auto form = transfer::BuildWebUploadForm({"P1", "d1", "/Files/R", "t1", ""}, {Source(a), Source(b)});
  auto [body, error] = Drain(form->Reader());
  EXPECT_EQ(error, "");
  // The boundary is not known beforehand, so it is cut from the content type and used to build the
  // expected text.
  const std::string boundary = form->ContentType().substr(std::string("multipart/form-data; boundary=").size());
  auto field = [&](const std::string& name, const std::string& value) {
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
  };
  auto file = [&](const std::string& name, const std::string& value) {
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"fileList\"; filename=\"" + name +
           "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + value + "\r\n";
  };
  // The whole body is compared, which fixes the order of fields and files, the line ends and the
  // closing delimiter.
  EXPECT_EQ(body, field("projectId", "P1") + field("menuId", "d1") + field("virtualPath", "/Files/R") +
                      field("taskId", "t1") + file("a.txt", "alpha") + file(b_sent, "beta") + "--" + boundary +
                      "--\r\n");
}

// A source that goes away after the check ends the body with an error
// instead of a form without it.
TEST(WebUploadForm, SourceRemovedMidBody) {
  testsupport::TempDir dir;
  // At 1 MiB the first source takes many of Drain's 4096-byte reads, so the second is still to
  // come when it is removed after the first one.
  const std::string a = dir.Write("a.bin", std::string(1 << 20, 'a')), b = dir.Write("b.bin", "b");
  auto form = transfer::BuildWebUploadForm({"P1", "d1", "/Files/R", "t1", "bj"}, {Source(a), Source(b)});
  bool removed = false;
  auto [body, error] = Drain(form->Reader(), [&](size_t) {
    // Remove returns true just when it deleted something; the guard keeps later calls from setting
    // the flag back to false.
    if (!removed) removed = std::filesystem::remove(b);
  });
  EXPECT_TRUE(removed);
  EXPECT_EQ(error, "open " + b + ": no such file or directory");
  // The file name stands in the head of its part, so its absence shows that a source is opened
  // before its head is given out.
  EXPECT_EQ(body.find("b.bin"), std::string::npos);
}

// Every read is filled whole until the body ends, across the heads and the
// files, so that no chunk on the wire is a small tail of a larger one.
TEST(WebUploadForm, ReadsAreFilledWhole) {
  testsupport::TempDir dir;
  const std::string a = dir.Write("a.bin", std::string(100000, 'a')), b = dir.Write("b.bin", std::string(70000, 'b'));
  const std::string e = dir.Write("empty.bin", "");
  // The empty file sits between the others on purpose: its zero bytes must neither end the body
  // nor cut a read short.
  auto form = transfer::BuildWebUploadForm({"P1", "d1", "/Files/R", "t1", "bj"}, {Source(a), Source(e), Source(b)});
  const size_t kCap = 65524;  // what libcurl asks for with chunked coding
  std::vector<size_t> sizes;
  std::string body;
  auto buf = std::make_unique<char[]>(kCap);
  for (;;) {
    auto n = form->Read(buf.get(), kCap);
    ASSERT_TRUE(n) << n.error();
    if (*n == 0) break;
    sizes.push_back(*n);
    body.append(buf.get(), *n);
  }
  // The files hold 170000 bytes. Two full reads take 131048, and the remaining 38952 plus the part
  // heads fit into a third.
  ASSERT_EQ(sizes.size(), 3u);
  EXPECT_EQ(sizes[0], kCap);
  EXPECT_EQ(sizes[1], kCap);
  EXPECT_EQ(sizes[2], body.size() - 2 * kCap);
  // Each file's bytes must run unbroken up to the next delimiter, although reads end in the middle
  // of them.
  EXPECT_NE(body.find(std::string(100000, 'a') + "\r\n--"), std::string::npos);
  EXPECT_NE(body.find(std::string(70000, 'b') + "\r\n--"), std::string::npos);
}

// A source whose size differs from the one counted before the upload, or
// that changes while it is read, ends the body with an error: the form is
// never completed.
TEST(WebUploadForm, SourceChangedSize) {
  // The file holds 200000 bytes when the body starts. The first two cases give a wrong count and
  // leave the file alone; the other two count it rightly and change it after the first read, to
  // 100000 bytes or by four more.
  struct Case {
    const char* name;
    int64_t counted;                 // the size counted before
    std::function<void(const std::string&)> change;  // after the first read
  } cases[] = {
      {"shrunk before", 300000, {}},
      {"grew before", 100000, {}},
      {"shrunk while read", 200000, [](const std::string& p) { std::filesystem::resize_file(p, 100000); }},
      {"grew while read", 200000, [](const std::string& p) { std::ofstream(p, std::ios::app) << "more"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    const std::string a = dir.Write("a.bin", std::string(200000, 'a'));
    // The size is passed directly instead of through Source, which would count the real file and
    // hide the difference.
    auto form = transfer::BuildWebUploadForm({"P1", "d1", "/Files/R", "t1", "bj"},
                                             {{a, "a.bin", c.counted}});
    bool changed = false;
    auto [body, error] = Drain(form->Reader(), [&](size_t) {
      // Changed once, after the first 4096 bytes, while most of the file is still unread. An empty
      // function means no change.
      if (c.change && !changed) c.change(a);
      changed = true;
    });
    EXPECT_EQ(error, "source file changed during upload: " + a);
    EXPECT_EQ(body.find("--\r\n"), std::string::npos) << "no closing delimiter";
    // The first failure sticks.
    char one[1];
    EXPECT_FALSE(form->Read(one, 1));
  }
}

}  // namespace
