// Answers at the client's 64 MiB limit that unpack into tens of millions of
// tiny values: each command ends with a clear error (or its listing) inside
// a bounded address space, never in an abort.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "support/run_limit.h"
#include "image_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
#define VORN_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORN_UNDER_ASAN 1
#endif
#endif

namespace {

using testing::HasSubstr;

[[maybe_unused]] std::string Gzip(const std::string& text) {
  z_stream z{};
  // 15 window bits plus 16: a gzip wrapper rather than a zlib one.
  if (deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return "";
  std::string out(deflateBound(&z, text.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return rc == Z_STREAM_END ? out : "";
}

class LargeAnswer : public imagetest::ImageSession {
 protected:
  LargeAnswer() : ImageSession("ls") {}
};

TEST_F(LargeAnswer, TinyRecordsAtTheSizeLimitUnderOneGibibyte) {
#ifdef VORN_UNDER_ASAN
  GTEST_SKIP() << "a sanitizer's shadow memory does not fit a 1 GiB address space";
#else
  const std::string head = R"({"code":0,"data":{"total":1,"record":[)";
  const std::string tail = "]}}";
  std::string body = head;
  const size_t limit = (size_t{64} << 20) - 64;
  body.reserve(limit);
  while (body.size() + 3 + tail.size() <= limit) body += "{},";
  body.back() = ']';
  body += "}}";
  const std::string packed = Gzip(body);
  ASSERT_FALSE(packed.empty());
  ASSERT_LT(packed.size(), size_t{1} << 20);
  body.clear();
  body.shrink_to_fit();
  fp.On("GET", imagetest::kList, fake::Answer::Json(packed).Header("Content-Encoding", "gzip"));

  // The shell sets the limit on itself (RLIMIT_AS, in KiB) and becomes vorn.
  auto r = testsupport::RunProgram(
      {"/bin/sh", "-c", "ulimit -v 1048576 && exec \"$0\" \"$@\"", testsupport::VornBinary(), "image", "ls"},
      env.Environment(), "", testsupport::kRunLimit);
  ASSERT_FALSE(r.timed_out);
  ASSERT_NE(r.exit_code, -1) << "killed by a signal: " << r.err.substr(0, 500);
  // The list's own failure, wrapping the decoder's.
  EXPECT_EQ(r.exit_code, 1) << r.err.substr(0, 500);
  EXPECT_THAT(r.err, HasSubstr("Internal system error: parse response: unmarshal response JSON: too many values: "
                               "more than 4194304 in one JSON text"));
  EXPECT_LT(r.err.size(), size_t{16} << 10) << "the error quotes only the start of the answer";
#endif
}

}  // namespace
