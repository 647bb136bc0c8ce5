#include "platform/console_stream.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct Recorder {
  std::vector<std::string> writes;
  bool ok = true;
  platform::ConsoleStreamBuf::Writer Writer() {
    return [this](std::string_view text) {
      writes.emplace_back(text);
      return ok;
    };
  }
  std::string All() const {
    std::string all;
    for (const auto& w : writes) all += w;
    return all;
  }
};

bool IsBoundary(const std::string& text, size_t at) {
  return at == text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

// Every write the console gets ends where a character ends in the text, and
// together they are the text, however the program's writes cut it.
TEST(ConsoleStreamBuf, WritesOnlyWholeCharacters) {
  const std::string texts[] = {
      "plain ASCII\n",
      "caf\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80!",  // 2-, 3- and 4-byte characters
      "\xE4\xB8\xAD",
      "\xF0\x9F\x98\x80\xF0\x9F\x98\x80",
  };
  for (const auto& text : texts) {
    std::vector<std::vector<size_t>> cuttings;
    for (size_t at = 0; at <= text.size(); ++at) cuttings.push_back({at});
    std::vector<size_t> every_byte;
    for (size_t at = 1; at < text.size(); ++at) every_byte.push_back(at);
    cuttings.push_back(every_byte);
    for (const auto& cuts : cuttings) {
      Recorder rec;
      {
        platform::ConsoleStreamBuf buf(rec.Writer());
        std::ostream out(&buf);
        size_t from = 0;
        for (size_t cut : cuts) {
          out.write(text.data() + from, static_cast<std::streamsize>(cut - from));
          from = cut;
        }
        out << text.substr(from);
        EXPECT_TRUE(out.good());
      }
      const std::string trace = text + " cut " + std::to_string(cuts.size()) + "@" + std::to_string(cuts[0]);
      EXPECT_EQ(rec.All(), text) << trace;
      size_t end = 0;
      for (const auto& w : rec.writes) {
        EXPECT_FALSE(w.empty()) << trace;
        end += w.size();
        EXPECT_TRUE(IsBoundary(text, end)) << trace << " write ends at " << end;
      }
    }
  }
}

// A character put byte by byte (as a stream's single-character output does)
// reaches the console in one write, as soon as it is whole.
TEST(ConsoleStreamBuf, SingleBytesJoinIntoOneCharacter) {
  Recorder rec;
  platform::ConsoleStreamBuf buf(rec.Writer());
  std::ostream out(&buf);
  out << std::unitbuf;
  for (char c : std::string("a\xE4\xB8\xAD")) out.put(c);
  EXPECT_EQ(rec.writes, (std::vector<std::string>{"a", "\xE4\xB8\xAD"}));
}

// Bytes that can never finish a character are not held back.
TEST(ConsoleStreamBuf, BrokenBytesPassOn) {
  struct Case {
    const char* name;
    std::vector<std::string> puts;
    std::vector<std::string> writes;  // before WritePending
    std::string pending;              // written by WritePending
  } cases[] = {
      {"stray continuation byte", {"\x80", "a"}, {"\x80", "a"}, ""},
      {"lead byte then ASCII", {"x\xE4", "a"}, {"x", "\xE4" "a"}, ""},
      {"lead byte then another character", {"\xE4", "\xC3\xA9"}, {"\xE4\xC3\xA9"}, ""},
      {"unfinished at the end", {"ab\xE4\xBD"}, {"ab"}, "\xE4\xBD"},
      {"a lead byte that starts nothing", {"\xFF"}, {"\xFF"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder rec;
    platform::ConsoleStreamBuf buf(rec.Writer());
    std::ostream out(&buf);
    for (const auto& p : c.puts) out << p;
    EXPECT_EQ(rec.writes, c.writes);
    buf.WritePending();
    EXPECT_EQ(rec.All(), [&] {
      std::string all;
      for (const auto& w : c.writes) all += w;
      return all + c.pending;
    }());
    rec.writes.clear();
    buf.WritePending();  // nothing twice
    EXPECT_TRUE(rec.writes.empty());
  }
}

TEST(ConsoleStreamBuf, AFailedWriteFailsTheStream) {
  Recorder rec;
  rec.ok = false;
  platform::ConsoleStreamBuf buf(rec.Writer());
  std::ostream out(&buf);
  out << "text";
  EXPECT_TRUE(out.bad());
}

}  // namespace
