#pragma once
// The check behind the answer-shape tables of the list libraries: each answer
// body decodes into a page of records and a count, or is refused with an
// error that starts as expected.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include <tl/expected.hpp>

#include "client/response.h"
#include "project/record_page.h"

namespace testsupport {

struct ListAnswerCase {
  const char* body;
  bool is_public;
  size_t records;
  int64_t total;
  const char* error_prefix;  // "" when it decodes
};

using ListAnswerDecoder =
    std::function<tl::expected<project::RecordPage, std::string>(client::Response& resp, bool is_public)>;

inline void ExpectListAnswers(std::span<const ListAnswerCase> cases, const ListAnswerDecoder& decode) {
  for (const auto& c : cases) {
    client::Response resp;
    resp.RawBody = c.body;
    auto page = decode(resp, c.is_public);
    if (*c.error_prefix == '\0') {
      ASSERT_TRUE(page) << c.body << ": " << page.error();
      EXPECT_EQ(page->records.size(), c.records) << c.body;
      EXPECT_EQ(page->total, c.total) << c.body;
    } else {
      ASSERT_FALSE(page) << c.body;
      EXPECT_EQ(page.error().rfind(c.error_prefix, 0), 0u) << page.error();
    }
  }
}

}  // namespace testsupport
