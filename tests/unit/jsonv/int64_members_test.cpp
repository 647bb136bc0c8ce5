// Every reader of a member typed as a 64-bit integer takes the whole signed
// range exactly, not through a double (which would turn 2^63-1 into 2^63).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "auth/regions_api.h"
#include "client/response.h"
#include "data/flex.h"
#include "jsonv/json.h"
#include "project/catalog.h"
#include "jsonv/members.h"
#include "wdl/task_logs.h"

namespace {

using Read = std::optional<int64_t>;

// Sends numbers at and just past the ends of the signed 64-bit range through several decoders and
// checks which are taken and with what value. J turns JSON text into a value, recording a failure
// and returning a default value if it doesn't parse. The table of readers gives each decoder the
// same shape, number text in and optional integer out, so one loop covers them; flexible integers
// and values built from doubles have their own tests.
jsonv::Value J(const std::string& text) {
  auto v = jsonv::Parse(text);
  EXPECT_TRUE(v) << text;
  return v ? *v : jsonv::Value();
}

struct Reader {
  std::string name;
  // Reads the number written as `n` through the reader; none when refused.
  std::function<Read(const std::string& n)> read;
  bool keeps_value = true;  // false: the reader only accepts or refuses
};

// Each entry splices the digits unquoted into a small document for its decoder, so the number
// reaches the parser exactly as written in the case. A new reader needs only another entry here.
const Reader kReaders[] = {
    {"ExactInt64", [](const std::string& n) { return jsonv::ExactInt64(J(n)); }},
    {"intermediate fileSize",
     [](const std::string& n) -> Read {
       auto files = wdl::DecodeIntermediateFiles(J(R"([{"fileName":"f","fileSize":)" + n + "}]"));
       if (!files) return std::nullopt;
       return files->at(0).file_size;
     }},
    {"jsonv::ReadInt (total, current, pages, code, billing_type, quantity, start)",
     [](const std::string& n) -> Read {
       int64_t out = 0;
       if (!jsonv::ReadInt(J(R"({"n":)" + n + "}").as_object(), "n", out)) return std::nullopt;
       return out;
     }},
    {"dictionary sort",
     [](const std::string& n) -> Read {
       auto entries = project::DecodeDictEntries(J(R"([{"code":"c","sort":)" + n + R"(,"enabled":true}])"));
       if (!entries) return std::nullopt;
       return entries->at(0).Sort;
     }},
    {"region dictionary sort",
     [](const std::string& n) -> Read {
       auto regions = auth::DecodeRegionDict(J(R"([{"code":"yq","sort":)" + n + R"(,"enabled":true}])"));
       if (!regions) return std::nullopt;
       return 0;
     },
     false},
    {"answer code",
     [](const std::string& n) -> Read {
       client::Response r;
       if (!client::DecodeEnvelope(R"({"code":)" + n + "}", r)) return std::nullopt;
       return r.Code;
     }},
};

// "1e3" and "12.0" are whole in value but refused for how they are written.
TEST(Int64Members, WholeRangeExactlyAndNothingBeyond) {
  struct Case {
    std::string number;
    Read want;
  } cases[] = {
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775806", INT64_MAX - 1},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"1e3", std::nullopt},
      {"12.0", std::nullopt},
  };
  for (const auto& r : kReaders) {
    for (const auto& c : cases) {
      Read got = r.read(c.number);
      EXPECT_EQ(got.has_value(), c.want.has_value()) << r.name << ": " << c.number;
      // Both optionals must hold a value before they are dereferenced; a mismatch was already
      // reported above, and the loop goes on to the next case.
      if (r.keeps_value && got && c.want) {
        EXPECT_EQ(*got, *c.want) << r.name << ": " << c.number;
      }
    }
  }
}

// The data records' fileSize decodes as a flexible integer: the whole range
// exactly; beyond it the floating reading decides (2^63 is refused, and
// -2^63-1 rounds to -2^63).
TEST(Int64Members, FlexibleIntegerAtBothEnds) {
  // Quoted digits are taken too. Doubles near -2^63 lie at least 1024 apart, so -2^63-1 rounds to
  // -2^63, which is in range, while 2^63 is itself a double and one past the maximum.
  struct Case {
    std::string json;
    Read want;
  } cases[] = {
      {"9223372036854775807", INT64_MAX},        {"-9223372036854775808", INT64_MIN},
      {"\"9223372036854775807\"", INT64_MAX},    {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", INT64_MIN},
  };
  for (const auto& c : cases) {
    // Made anew for each case, so no value carries over from the one before.
    data::FlexInt n;
    auto ok = data::FromJSON(J(c.json), n);
    EXPECT_EQ(ok.has_value(), c.want.has_value()) << c.json;
    if (ok && c.want) {
      EXPECT_EQ(n.value, *c.want) << c.json;
    }
  }
}

// The bounds are uneven for doubles: -2^63 is exact and allowed, but INT64_MAX has no double of
// its own and would round to 2^63, so the upper bound must exclude 2^63. Fractions are refused,
// and so is the text "1", which ExactInt64 does not convert.
TEST(Int64Members, NumbersMadeInCode) {
  EXPECT_EQ(jsonv::ExactInt64(jsonv::Value(INT64_MIN)), INT64_MIN);
  EXPECT_EQ(jsonv::ExactInt64(jsonv::Value(-9223372036854775808.0)), INT64_MIN);
  EXPECT_EQ(jsonv::ExactInt64(jsonv::Value(9223372036854775808.0)), std::nullopt);
  EXPECT_EQ(jsonv::ExactInt64(jsonv::Value(1.5)), std::nullopt);
  EXPECT_EQ(jsonv::ExactInt64(jsonv::Value("1")), std::nullopt);
  EXPECT_EQ(jsonv::WholeInt64(-9223372036854775808.0), INT64_MIN);
  EXPECT_EQ(jsonv::WholeInt64(9.5e18), std::nullopt);
  EXPECT_EQ(jsonv::WholeInt64(2.5), std::nullopt);
}

}  // namespace
