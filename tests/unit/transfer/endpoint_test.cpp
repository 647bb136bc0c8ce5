/*
 * Checks how an endpoint text, a bucket and an object key become the address of a request, and
 * which endpoints are turned away. ParseEndpoint gives either a parsed endpoint or an error text,
 * and ObjectLocation needs the parsed form to build the URL and host. NewTosClient reports a bad
 * endpoint with the same text, so a wrong setting shows when the client is made. No test here
 * sends a request.
 */
#include <gtest/gtest.h>

#include "transfer/object_store.h"
#include "transfer/tos_endpoint.h"

namespace {

using namespace transfer::tos;

// A host name gets the bucket as a prefix; an IP address cannot take one, so there the bucket
// becomes the first path segment. localhost counts as a name. Without a scheme https is used.
TEST(TosEndpoint, ObjectAddresses) {
  struct Case {
    const char* endpoint;
    const char* key;
    const char* url;
    const char* host;
  };
  // Keys are escaped byte by byte but keep their "/" and ".." as they are, since a tidied path
  // would name another object. Thus "/x/y/a.fq" under bucket bkt gives "bkt//x/y/a.fq".
  const Case cases[] = {
      {"tos-cn-beijing.example.com", "u/webUpload/S01/a.fq",
       "https://bkt.tos-cn-beijing.example.com/u/webUpload/S01/a.fq", "bkt.tos-cn-beijing.example.com"},
      {"https://tos.example.com:8443/", "a b+c.fq", "https://bkt.tos.example.com:8443/a%20b%2Bc.fq",
       "bkt.tos.example.com:8443"},
      {"http://127.0.0.1:19000", "/x/y/a.fq", "http://127.0.0.1:19000/bkt//x/y/a.fq", "127.0.0.1:19000"},
      {"https://[::1]:9", "u/../a.fq", "https://[::1]:9/bkt/u/../a.fq", "[::1]:9"},
      {"HTTPS://10.0.0.7", "数据.fq", "https://10.0.0.7/bkt/%E6%95%B0%E6%8D%AE.fq", "10.0.0.7"},
      {"http://localhost:9000", "a.fq", "http://bkt.localhost:9000/a.fq", "bkt.localhost:9000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.endpoint);
    auto ep = ParseEndpoint(c.endpoint);
    ASSERT_TRUE(ep.has_value()) << ep.error();
    Location loc = ObjectLocation(*ep, "bkt", c.key);
    EXPECT_EQ(loc.Url(""), c.url);
    EXPECT_EQ(loc.host, c.host);
  }
}

TEST(TosEndpoint, RefusedEndpoints) {
  struct Case {
    const char* endpoint;
    const char* why;
  };
  const Case cases[] = {
      {"http://tos.example.com", "plain http is allowed only for a loopback host"},
      {"http://10.0.0.7:80", "plain http is allowed only for a loopback host"},
      {"http://127.0.0.1.example.com", "plain http is allowed only for a loopback host"},
      {"http://[::ffff:8.8.8.8]", "plain http is allowed only for a loopback host"},
      {"ftp://tos.example.com", "unsupported scheme \"ftp\""},
      {"", "no host"},
      {"https://", "no host"},
      {"https://tos.example.com/prefix", "want a host with an optional port"},
      {"https://user@tos.example.com", "want a host with an optional port"},
      {"https://tos.example.com:0", "bad port"},
      {"https://tos.example.com:", "bad port"},
      {"https://tos.example.com:99999", "bad port"},
      {"https://::1", "bad host name"},
      {"https://[::1", "unclosed \"[\""},
      {"https://[zz]:9", "bad IPv6 address"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.endpoint);
    auto ep = ParseEndpoint(c.endpoint);
    ASSERT_FALSE(ep.has_value());
    // The message quotes the endpoint exactly as it was given, before any parsing.
    EXPECT_EQ(ep.error(), std::string("invalid endpoint \"") + c.endpoint + "\": " + c.why);
  }
}

TEST(TosEndpoint, ClientCreationFailsBeforeAnyRequest) {
  struct Case {
    transfer::StoreOptions opts;
    const char* error;
  };
  // Keeps region and keys fixed, so that only the endpoint or the token can decide a row.
  auto with = [](std::string endpoint, std::string token) {
    transfer::StoreOptions o;
    o.endpoint = std::move(endpoint);
    o.region = "cn-beijing";
    o.credentials = {"AK", "SK", std::move(token)};
    return o;
  };
  // A line break in the token would end a header line early and start another, so control
  // characters are refused at creation.
  const Case cases[] = {
      {with("http://tos.example.com", "t"),
       "invalid endpoint \"http://tos.example.com\": plain http is allowed only for a loopback host"},
      {with("tos.example.com", "t\r\nX-Evil: 1"), "the security token holds control characters"},
  };
  for (const Case& c : cases) {
    auto made = transfer::NewTosClient(c.opts);
    ASSERT_FALSE(made.has_value());
    EXPECT_EQ(made.error(), c.error);
  }
  // An empty token is accepted, which also shows that the other fixed options are not what fails
  // the rows above.
  EXPECT_TRUE(transfer::NewTosClient(with("tos.example.com", "")).has_value());
}

}  // namespace
