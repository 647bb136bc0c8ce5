#include "platform/host_port.h"

#include <gtest/gtest.h>

namespace {

TEST(NeverResolves, NamesInTheInvalidDomain) {
  struct Case {
    const char* url;
    bool never;
  } cases[] = {
      {"https://platform.vorn.invalid", true},
      {"https://assistant-test.vorn.invalid/chat_svr/get_user_id", true},
      {"https://Platform.Vorn.INVALID:8443/api?x=1", true},
      {"https://platform.vorn.invalid./", true},  // a final dot
      {"http://user:pw@platform.vorn.invalid/", true},
      {"http://invalid", true},
      {"https://platform.vorn.invalid#frag", true},
      {"https://platform.example", false},
      {"https://notinvalid", false},            // no dot before the domain
      {"https://invalid.example.com", false},   // only the last label counts
      {"https://platform.invalid.example/", false},
      {"https://127.0.0.1:8080/x.invalid", false},  // the path does not count
      {"http://[::1]:80/", false},
      {"https://platform.vorn.invalid@127.0.0.1/", false},  // that is user info
      {"platform.vorn.invalid", false},  // no URL
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::NeverResolves(c.url), c.never) << c.url;
}

}  // namespace
