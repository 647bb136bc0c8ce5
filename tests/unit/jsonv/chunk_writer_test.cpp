// The writer's text handed on in chunks (ChunkWriter) is the text Write
// makes, byte for byte, in chunks of at most 64 KiB however long one text
// of it is; a sink that refuses a chunk stops it. A text quoted into a
// bounded string stops at the bound without room made far past it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jsonv/json.h"

namespace {

constexpr size_t kChunk = size_t{64} << 10;

// What a writer handed on, and the chunks it came in.
struct Sunk {
  std::string text;
  std::vector<size_t> chunks;
  size_t refuse_from = SIZE_MAX;  // the first chunk refused (counted from 0)

  jsonv::ChunkWriter Writer() {
    return jsonv::ChunkWriter([this](std::string_view chunk) {
      if (chunks.size() >= refuse_from) return false;
      chunks.push_back(chunk.size());
      text += chunk;
      return true;
    });
  }
  bool AllWithin() const {
    for (size_t n : chunks) {
      if (n == 0 || n > kChunk) return false;
    }
    return true;
  }
};

jsonv::Value J(const std::string& text) { return *jsonv::Parse(text); }

// `text` with each line break followed by `depth` levels of blanks.
std::string AtDepth(const std::string& text, int depth) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '\n') out.append(static_cast<size_t>(depth) * 2, ' ');
  }
  return out;
}

TEST(ChunkWriter, WritesWhatWriteWritesInChunksWithin64KiB) {
  jsonv::Object record = jsonv::Object::Record();
  record.set("z", "<a&b>\"\\\n\r\t\x01\x1f\x7f").set("a", jsonv::Array{1, 2.5, -0.0, 1e21, 1e-7, nullptr, false});
  record.set("utf8", "中\xE2\x80\xA8\xE2\x80\xA9\xF0\x9F\x98\x80 \xff\xC0\x80\xED\xA0\x80\xE2\x82");
  const std::string long_escaped(200000, '<');  // 1.2 MB as JSON text
  const std::string long_plain(150000, 'p');
  const struct {
    const char* name;
    jsonv::Value value;
  } cases[] = {
      {"null", jsonv::Value()},
      {"a number", J("12345678901234567890")},
      {"beyond the largest double", J(R"({"big":1e400,"small":[-1E+400]})")},
      {"an empty list and object", J(R"({"l":[],"o":{},"n":[[],{}]})")},
      {"a record with escapes", jsonv::Value(record)},
      {"a map of texts", jsonv::Value(jsonv::Object::Map().set("b", long_plain).set("a", "x"))},
      {"one long text that escapes six-fold", jsonv::Value(long_escaped)},
      {"long texts as keys and values",
       jsonv::Value(jsonv::Object::Map().set(long_escaped, jsonv::Array{long_plain, long_escaped}))},
  };
  for (const auto& c : cases) {
    for (const bool indent : {false, true}) {
      for (const bool escape_html : {true, false}) {
        for (const bool as_received : {true, false}) {
          const jsonv::WriteOptions opts{
              .indent = indent, .escape_html = escape_html, .beyond_double_as_received = as_received};
          SCOPED_TRACE(std::string(c.name) + (indent ? ", indented" : ", compact") +
                       (escape_html ? "" : ", no HTML escapes") + (as_received ? ", as received" : ""));
          const std::string want = jsonv::Write(c.value, opts);
          for (const int depth : {0, 3}) {
            Sunk sunk;
            jsonv::ChunkWriter w = sunk.Writer();
            ASSERT_TRUE(w.Write(c.value, opts, depth));
            ASSERT_TRUE(w.Flush());
            EXPECT_EQ(sunk.text, indent ? AtDepth(want, depth) : want);
            EXPECT_TRUE(sunk.AllWithin());
            EXPECT_GE(sunk.chunks.size(), (sunk.text.size() + kChunk - 1) / kChunk);
          }
        }
      }
    }
  }
}

// Text, quoted texts and values one after another come out in their order,
// the chunks filled across them.
TEST(ChunkWriter, TextsAndValuesFollowEachOther) {
  Sunk sunk;
  jsonv::ChunkWriter w = sunk.Writer();
  const std::string tail(70000, '&');
  ASSERT_TRUE(w.Append("{"));
  ASSERT_TRUE(w.Quoted("k<"));
  ASSERT_TRUE(w.Append(": "));
  ASSERT_TRUE(w.Write(jsonv::Value(tail), {}));
  ASSERT_TRUE(w.Quoted("<", false));
  ASSERT_TRUE(w.Append("}\n"));
  ASSERT_TRUE(w.Flush());
  EXPECT_EQ(sunk.text, "{" + jsonv::Quote("k<") + ": " + jsonv::Quote(tail) + "\"<\"}\n");
  EXPECT_EQ(sunk.chunks.size(), (sunk.text.size() + kChunk - 1) / kChunk);
  EXPECT_TRUE(sunk.AllWithin());
}

// A sink that refuses a chunk gets no other, and the writer stops there,
// inside one long text too.
TEST(ChunkWriter, ARefusedChunkStopsTheWriter) {
  const jsonv::Value long_text(std::string(size_t{4} << 20, '<'));
  for (const size_t refused : {size_t{0}, size_t{1}, size_t{5}}) {
    SCOPED_TRACE(refused);
    Sunk sunk;
    sunk.refuse_from = refused;
    jsonv::ChunkWriter w = sunk.Writer();
    EXPECT_FALSE(w.Write(long_text, {}));
    EXPECT_EQ(sunk.chunks.size(), refused);
    EXPECT_EQ(sunk.text, jsonv::Write(long_text).substr(0, refused * kChunk));
    EXPECT_FALSE(w.Append("x"));
    EXPECT_FALSE(w.Quoted("x"));
    EXPECT_FALSE(w.Flush());
    EXPECT_EQ(sunk.chunks.size(), refused);
  }
  // A refusal of the last chunk shows at the flush.
  Sunk sunk;
  sunk.refuse_from = 0;
  jsonv::ChunkWriter w = sunk.Writer();
  EXPECT_TRUE(w.Write(jsonv::Value("short"), {}));
  EXPECT_FALSE(w.Flush());
}

// A text quoted into a string bounded by a size: whole within it; past it,
// cut short a few bytes past the bound, the string's room never far past it,
// after what stood in the string before.
TEST(AppendQuoted, StopsAtTheBoundWithoutRoomFarPastIt) {
  const size_t max = size_t{3} << 20;
  const struct {
    const char* name;
    std::string text;
    size_t before;
  } cases[] = {
      {"six-fold escapes", std::string(max, '<'), 100},
      {"plain text", std::string(max + 10, 'x'), 0},
      {"plain text after most of the bound", std::string(size_t{2} << 20, 'x'), max - 1000},
      {"escapes after most of the bound", std::string(size_t{2} << 20, '\x01'), max - 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out(c.before, '[');
    EXPECT_FALSE(jsonv::AppendQuoted(out, c.text, max));
    EXPECT_GT(out.size(), max);
    EXPECT_LE(out.size(), max + 16);
    EXPECT_LE(out.capacity(), max + 64);
    const std::string whole = jsonv::Quote(c.text);
    EXPECT_EQ(out.compare(c.before, std::string::npos, whole, 0, out.size() - c.before), 0);
  }
  for (const bool escape_html : {true, false}) {
    std::string out = "x";
    const std::string text = "a<\xE2\x80\xA8\xff\"";
    EXPECT_TRUE(jsonv::AppendQuoted(out, text, 1 + jsonv::Quote(text, escape_html).size(), escape_html));
    EXPECT_EQ(out, "x" + jsonv::Quote(text, escape_html));
  }
}

}  // namespace
