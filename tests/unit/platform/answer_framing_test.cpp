/*
 * Feeds answer heads line by line to platform::AnswerFraming and compares the text of the first
 * refusal, or its absence, with a table. Each row gets a fresh object through Framing, so nothing
 * carries over between rows, while the lines of one row share an object and their order matters: a
 * status line opens a head and an empty line closes it. The last test drives the object directly,
 * because Framing stops at the first refused line and cannot show what later calls return.
 */
#include "platform/answer_framing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds the lines of a head (each given its line end) and returns the error,
// empty when every line was taken.
std::string Framing(const std::vector<std::string>& lines) {
  platform::AnswerFraming f;
  for (const auto& l : lines) {
    if (!f.Take(l + "\r\n")) {
      // A refusal without a text would come back as "", which the table reads as every line taken.
      EXPECT_FALSE(f.error().empty()) << l;
      return f.error();
    }
  }
  EXPECT_EQ(f.error(), "");
  return "";
}

TEST(AnswerFraming, ContentLengthFieldsMustAgreeAndFit) {
  const std::string kStatus = "HTTP/1.1 200 OK";
  // Rows without a closing "" show that a bad value is refused at its own line, before the head
  // ends. Values are compared as numbers, so 5, 005 and the list "5 , 5" agree. The largest length
  // taken is 9223372036854775807, the maximum of a signed 64-bit integer; one more is out of
  // range.
  struct Case {
    std::vector<std::string> lines;
    std::string error;
  } cases[] = {
      {{kStatus, "Content-Length: 5", ""}, ""},
      {{kStatus, "content-length:0", ""}, ""},
      {{kStatus, "Content-Length: 9223372036854775807"}, ""},
      {{kStatus, "Content-Length: 5", "CONTENT-LENGTH: 005", "Content-Length: 5 , 5"}, ""},
      {{kStatus, "Content-Type: text/plain", "X-Content-Length: abc"}, ""},
      {{kStatus, "Content-Length: 9223372036854775808"},
       R"(ill-formed answer: Content-Length "9223372036854775808" is out of range)"},
      {{kStatus, "Content-Length: 99999999999999999999999"},
       R"(ill-formed answer: Content-Length "99999999999999999999999" is out of range)"},
      {{kStatus, "Content-Length: 5", "Content-Length: 7"}, "ill-formed answer: differing Content-Length values 5 and 7"},
      {{kStatus, "Content-Length: 5, 7"}, "ill-formed answer: differing Content-Length values 5 and 7"},
      {{kStatus, "Content-Length: -1"}, R"(ill-formed answer: Content-Length "-1" is not a length)"},
      {{kStatus, "Content-Length: +5"}, R"(ill-formed answer: Content-Length "+5" is not a length)"},
      {{kStatus, "Content-Length: 5x"}, R"(ill-formed answer: Content-Length "5x" is not a length)"},
      {{kStatus, "Content-Length:"}, R"(ill-formed answer: Content-Length "" is not a length)"},
      {{kStatus, "Content-Length: 5,"}, R"(ill-formed answer: Content-Length "" is not a length)"},
      {{kStatus, "Content-Length: 1 2"}, R"(ill-formed answer: Content-Length "1 2" is not a length)"},
      {{kStatus, "Content-Length: \x1b[2J"}, R"(ill-formed answer: Content-Length "?[2J" is not a length)"},
      // Each head is judged alone: an interim head's length does not bind the final one.
      {{"HTTP/1.1 100 Continue", "Content-Length: 3", "", kStatus, "Content-Length: 7", ""}, ""},
      // A redirect's head, then the head of the answer it led to.
      {{"HTTP/1.1 302 Found", "Content-Length: 0", "", kStatus, "Content-Length: 12"}, ""},
  };
  for (const auto& c : cases) {
    std::string all;
    for (const auto& l : c.lines) all += l + " | ";
    EXPECT_EQ(Framing(c.lines), c.error) << all;
  }
}

TEST(AnswerFraming, ABrokenHeadStaysBrokenAndLongValuesAreCut) {
  platform::AnswerFraming f;
  EXPECT_TRUE(f.Take("HTTP/1.1 200 OK\r\n"));
  EXPECT_FALSE(f.Take("Content-Length: " + std::string(100, '1') + "\r\n"));
  EXPECT_EQ(f.error(), "ill-formed answer: Content-Length \"" + std::string(40, '1') + "...\" is out of range");
  // A harmless field and even the empty line stay refused: the end of a head clears a good object
  // for the next head, not a failed one.
  EXPECT_FALSE(f.Take("X-Other: 1\r\n"));
  EXPECT_FALSE(f.Take("\r\n"));
}

}  // namespace
