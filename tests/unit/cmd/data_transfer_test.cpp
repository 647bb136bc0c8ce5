// The report of failed copy and move checks: which source record takes
// which failed item, and the items' texts.
#include "cmd/data/transfer.h"

#include <gtest/gtest.h>

#include "jsonv/json.h"

namespace {

using cmd::FailedItem;

// "check_passed", or "failed:<code>" with the line's exit code.
std::vector<std::string> Statuses(const std::vector<output::RecordLine>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) {
    const std::string status = l.data.get("status")->as_string();
    if (status == "failed") {
      // Business code, then exit code: "failed:10602/5" is code 10602 ending with 5.
      out.push_back("failed:" + std::to_string(l.error->detail.business_code) + "/" + std::to_string(*l.exit_code));
    } else {
      out.push_back(status);
      // A passed record must carry no error, exit code or message of its own.
      EXPECT_FALSE(l.error || l.exit_code || l.message);  // takes the envelope's
    }
  }
  return out;
}

// There is one record for each source, in the order given, and a source fails only if a failed
// item has its whole path. An item for the target therefore marks no source, unless a source is
// that very path, as /Files/T is in the third row. When two items share a path the first one wins
// for both sources, so 10612 does not show up.
TEST(ValidationRecords, MatchFailedItemsByExactPath) {
  struct Case {
    const char* name;
    std::vector<std::string> paths;
    std::vector<FailedItem> failed;
    std::vector<std::string> want;
  } cases[] = {
      {"second missing",
       {"/Files/a", "/Files/b", "/Files/c"},
       {cmd::NewFailedItem("/Files/b", 10602)},
       {"check_passed", "failed:10602/5", "check_passed"}},
      {"failed target: every source passes",
       {"/Files/a", "/Files/b"},
       {cmd::NewFailedItem("/Files/T", 10613)},
       {"check_passed", "check_passed"}},
      {"a source equal to the failed target",
       {"/Files/a", "/Files/T"},
       {cmd::NewFailedItem("/Files/T", 10605)},
       {"check_passed", "failed:10605/4"}},
      {"same path twice takes the first item",
       {"/Files/a", "/Files/a"},
       {cmd::NewFailedItem("/Files/a", 10603), cmd::NewFailedItem("/Files/a", 10612)},
       {"failed:10603/4", "failed:10603/4"}},
      {"no prefix or trailing-slash matching",
       {"/Files/a/", "/Files/ab"},
       {cmd::NewFailedItem("/Files/a", 10702)},
       {"check_passed", "check_passed"}},
  };
  for (const auto& c : cases) {
    auto lines = cmd::ValidationRecords(c.paths, "/Files/T", c.failed);
    EXPECT_EQ(Statuses(lines), c.want) << c.name;
  }

  // The ids count from 1 in source order. The target is written only on the failed record, with
  // its trailing slash kept as given.
  auto lines = cmd::ValidationRecords({"/Files/a", "/Files/b"}, "/Files/T/", {cmd::NewFailedItem("/Files/b", 10602)});
  EXPECT_EQ(jsonv::Write(lines[0].data),
            R"({"details":{"stage":"object_validation"},"id":"item-1","path":"/Files/a","status":"check_passed"})");
  EXPECT_EQ(jsonv::Write(lines[1].data), R"({"details":{"stage":"object_validation"},"id":"item-2","path":"/Files/b",)"
                                         R"("status":"failed","target":"/Files/T/"})");
  // The record's own message is Chinese, while the error object below carries the English text of
  // the same code.
  EXPECT_EQ(*lines[1].message, "复制源不存在");
  // The hint is taken from the code table, so rewording it there does not break this test. It is
  // pasted in unescaped and must hold no character that JSON would escape.
  EXPECT_EQ(jsonv::Write(lines[1].error->ToJSON()),
            R"({"type":"resource_not_found","detail":{"business_code":10602,"message":"Copy source not found",)"
            R"("api_code":10602},"hint":")" +
                codes::New(10602).Hint("en") + R"(","retryable":false})");
}

TEST(FailedItem, TextsOfTheRow) {
  FailedItem known = cmd::NewFailedItem("/Files/x", 10712);
  // The keys stand in the order of the row, path first, not sorted like those of the record data
  // above.
  EXPECT_EQ(jsonv::Write(known.ToJSON()),
            R"({"path":"/Files/x","business_code":10712,"message":"不允许将文件夹移动到自身或其子目录下","hint":")" +
                codes::FindByCliCode(10712)->hint_zh + R"("})");
  // 10699 has no texts of its own, so the item falls back to a general message and hint instead of
  // empty ones.
  FailedItem unknown = cmd::NewFailedItem("/Files/x", 10699);
  EXPECT_EQ(unknown.message, "操作失败");
  EXPECT_EQ(unknown.hint, "请稍后重试");
}

}  // namespace
