// The single put against the fake object store: addressing, signing, the
// answers that are retried and those that are not, TLS and the debug lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/fake_platform.h"
#include "support/test_certs.h"
#include "unit/transfer/store_rig.h"

namespace transfer_test {
namespace {

using fake::StoreFault;
using fake::StoreOp;
using std::chrono::milliseconds;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Runs the store client against a fake object store that records the requests it gets and can be
// told to fail chosen ones. A test writes a local file through the fixture, puts it, then compares
// what the client returned with what the store holds and recorded. The waits between attempts land
// in waits_ and the debug lines in debug_, so retries are checked by length and order. Both
// vectors belong to the fixture and outlive a store made inside a loop. Expected failures are
// compared by message text, whole or by prefix.
class TosPut : public StoreRig {};

TEST_F(TosPut, WritesTheObjectUnderItsKey) {
  struct Case {
    const char* key;
    const char* path;  // as sent
  };
  // The sent path is "/bkt/" plus the key, with slashes kept and other reserved or non-ASCII bytes
  // percent-encoded one by one. A key that starts with a slash therefore gives "/bkt//x", not a
  // collapsed "/bkt/x". In the last row the space becomes %20, the plus %2B, and each Chinese
  // character three escapes, one per UTF-8 byte.
  const Case cases[] = {
      {"u/webUpload/2024/S01/a.fq", "/bkt/u/webUpload/2024/S01/a.fq"},
      {"/x/y/a.fq", "/bkt//x/y/a.fq"},
      {"dir/a b+c 数据.fq", "/bkt/dir/a%20b%2Bc%20%E6%95%B0%E6%8D%AE.fq"},
  };
  fake::FakeObjectStore store;
  auto client = Client(store);
  const std::string data = Pattern(70000);
  const std::string file = WriteFile("a.fq", data);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ASSERT_TRUE(client->PutFile("bkt", c.key, file).has_value());
    auto obj = store.Object("bkt", c.key);
    ASSERT_TRUE(obj.has_value());
    EXPECT_EQ(obj->size, 70000);
    EXPECT_EQ(obj->sha256, transfer::tos::Sha256Hex(data));
    // The store and client are shared by the three cases, so the newest request is the one that
    // belongs to this case.
    const fake::StoreRequest r = store.Requests().back();
    EXPECT_EQ(r.path, c.path);
    EXPECT_EQ(r.Header("Authorization"), "valid");
    EXPECT_EQ(r.Header("X-Tos-Security-Token"), store.options().security_token);
    // The body's hash is not part of what is signed, so a damaged body would not show up as a
    // signature error. The SHA-256 of the stored object is compared above for that reason.
    EXPECT_EQ(r.Header("X-Tos-Content-Sha256"), "UNSIGNED-PAYLOAD");
  }
  // Three cases, three puts: a hidden retry in one of them would raise this count.
  EXPECT_EQ(store.Count(StoreOp::PutObject), 3u);
}

TEST_F(TosPut, RetriesOnlyWhatMayPassLater) {
  struct Case {
    const char* name;
    std::vector<StoreFault> faults;
    const char* error;  // "" for success; a prefix when the cause is libcurl's text
    size_t puts;
    std::vector<milliseconds> waits;
  };
  // The wait doubles from one retry to the next. With three retries at most, a put that keeps
  // failing is sent four times and waits 500 + 1000 + 2000 ms.
  const milliseconds w1(500), w2(1000), w3(2000);
  // A fault without nth hits the first put alone, so "500 once" ends in success after two puts.
  // With nth = 0 it hits every put: 503 then uses up the four attempts, while 403 and 404 stop
  // after one because repeating them would give the same answer. 429 is the 4xx status here that
  // is retried.
  const Case cases[] = {
      {"500 once", {{.op = StoreOp::PutObject, .status = 500}}, "", 2, {w1}},
      {"429 twice",
       {{.op = StoreOp::PutObject, .nth = 1, .status = 429, .code = "TooManyRequests"},
        {.op = StoreOp::PutObject, .nth = 2, .status = 429, .code = "TooManyRequests"}},
       "", 3, {w1, w2}},
      {"503 every time",
       {{.op = StoreOp::PutObject, .nth = 0, .status = 503, .code = "ServiceUnavailable", .message = "busy"}},
       "tos: HTTP 503 ServiceUnavailable: busy", 4, {w1, w2, w3}},
      {"403", {{.op = StoreOp::PutObject, .nth = 0, .status = 403, .code = "AccessDenied", .message = "denied"}},
       "tos: HTTP 403 AccessDenied: denied", 1, {}},
      {"404", {{.op = StoreOp::PutObject, .nth = 0, .status = 404, .code = "NoSuchBucket", .message = "no bucket"}},
       "tos: HTTP 404 NoSuchBucket: no bucket", 1, {}},
      {"no answer once", {{.op = StoreOp::PutObject, .close_after = 1000}}, "", 2, {w1}},
      {"no answer every time", {{.op = StoreOp::PutObject, .nth = 0, .close_after = 1000}}, "tos: put object: ", 4,
       {w1, w2, w3}},
  };
  const std::string file = WriteFile("a.fq", Pattern(50000));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakeObjectStore store;
    for (const auto& f : c.faults) store.AddFault(f);
    // The store is new for each case but waits_ is not, so waits left from the case before would
    // spoil the comparison.
    waits_.clear();
    auto put = Client(store)->PutFile("bkt", "a.fq", file);
    if (*c.error == '\0') {
      EXPECT_TRUE(put.has_value()) << put.error().message;
      EXPECT_TRUE(store.Object("bkt", "a.fq").has_value());
    } else {
      ASSERT_FALSE(put.has_value());
      EXPECT_THAT(put.error().message, StartsWith(c.error));
      EXPECT_FALSE(store.Object("bkt", "a.fq").has_value());
    }
    EXPECT_EQ(store.Count(StoreOp::PutObject), c.puts);
    // There is one wait fewer than there are puts: nothing is waited for after the last attempt,
    // whether it passed or failed.
    EXPECT_EQ(waits_, c.waits);
  }
}

TEST_F(TosPut, StoreRefusesWrongCredentials) {
  struct Case {
    const char* name;
    const char* secret;
    const char* token;
    const char* store_token;
    const char* error;
  };
  // Each refused row has one thing wrong, so the error code tells which check turned it down: the
  // secret breaks the signature, the token is compared separately. The last row pairs an empty
  // token with a store that wants none, and must pass.
  const Case cases[] = {
      {"wrong secret", "other", "fake-sts-token", "fake-sts-token",
       "tos: HTTP 403 SignatureDoesNotMatch: The request signature we calculated does not match the signature you "
       "provided."},
      {"wrong token", "fake/secret+key", "other", "fake-sts-token",
       "tos: HTTP 403 InvalidSecurityToken: the security token is missing or wrong"},
      {"no token sent", "fake/secret+key", "", "fake-sts-token",
       "tos: HTTP 403 InvalidSecurityToken: the security token is missing or wrong"},
      {"none wanted, none sent", "fake/secret+key", "", "", ""},
  };
  const std::string file = WriteFile("a.fq", "ACGT\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::ObjectStoreOptions so;
    // The store's expected token has to be set before the store is built from these options; the
    // client's own token is set apart from it below.
    so.security_token = c.store_token;
    fake::FakeObjectStore store(so);
    transfer::StoreOptions o = Options(store);
    o.credentials.secret_access_key = c.secret;
    o.credentials.security_token = c.token;
    auto put = Client(o)->PutFile("bkt", "a.fq", file);
    if (*c.error == '\0') {
      EXPECT_TRUE(put.has_value()) << put.error().message;
      EXPECT_EQ(store.Requests().back().Header("X-Tos-Security-Token"), "");
    } else {
      ASSERT_FALSE(put.has_value());
      EXPECT_EQ(put.error().message, c.error);
      // A refusal of the credentials is final, so a second put here would mean that 403 is being
      // retried.
      EXPECT_EQ(store.Count(StoreOp::PutObject), 1u);
    }
  }
}

TEST_F(TosPut, LocalFileProblems) {
  fake::FakeObjectStore store;
  auto client = Client(store);
  const std::string missing = dir_ + "/missing.fq";
  auto put = client->PutFile("bkt", "a.fq", missing);
  ASSERT_FALSE(put.has_value());
  EXPECT_EQ(put.error().message, "tos: open " + missing + ": No such file or directory");
  // A folder exists, so the "No such file" answer above cannot cover it; it is turned down for not
  // being a regular file.
  put = client->PutFile("bkt", "a.fq", dir_);
  ASSERT_FALSE(put.has_value());
  EXPECT_EQ(put.error().message, "tos: " + dir_ + " is not a regular file");
  // The file is a good one this time, which leaves the bucket name as the sole reason to refuse.
  put = client->PutFile("../x", "a.fq", WriteFile("a.fq", "x"));
  ASSERT_FALSE(put.has_value());
  EXPECT_EQ(put.error().message, "tos: invalid bucket name \"../x\"");
  // All three refusals must come before anything is sent, the bucket name included.
  EXPECT_TRUE(store.Requests().empty());
}

TEST_F(TosPut, HttpsPeerIsAlwaysVerified) {
  std::string cert, key;
  ASSERT_TRUE(fake::MakeSelfSignedCert(dir_, cert, key));
  // The server presents a certificate signed by itself, and nothing in the client's options below
  // names it as trusted.
  fake::FakePlatform tls(fake::Options::Tls(cert, key));
  transfer::StoreOptions o;
  o.endpoint = tls.BaseURL();
  o.region = "cn-fake";
  o.credentials = {"AK", "SK", "token"};
  // Built by hand instead of through the fixture's options, this client needs its own sleeper; it
  // records the wait and returns at once.
  o.sleeper = [this](milliseconds d) { waits_.push_back(d); };
  auto put = Client(o)->PutFile("bkt", "a.fq", WriteFile("a.fq", "x"));
  ASSERT_FALSE(put.has_value());
  EXPECT_THAT(put.error().message, StartsWith("tos: put object: "));
  EXPECT_THAT(put.error().message, HasSubstr("certificate"));
  // The handshake fails before any HTTP is spoken, so neither the credentials nor the file reach
  // the server.
  EXPECT_TRUE(tls.Requests().empty());
  EXPECT_TRUE(waits_.empty());  // a peer that fails verification is not asked again
}

TEST_F(TosPut, DebugLinesHoldNoSecret) {
  fake::FakeObjectStore store;
  // One failed attempt is needed so that the request, response and retry lines all appear in the
  // log.
  store.AddFault({.op = StoreOp::PutObject, .status = 500});
  auto client = Client(store);
  ASSERT_TRUE(client->PutFile("bkt", "a.fq", WriteFile("a.fq", Pattern(1000))).has_value());
  transfer::MultipartOptions mo;
  // 1000 bytes in parts of 400 make three parts of 400, 400 and 200, so the lines of a multipart
  // upload are scanned as well.
  mo.part_size = 400;
  mo.checkpoint_dir = CheckpointDir();
  ASSERT_TRUE(client->UploadFileInParts("bkt", "b.fq", WriteFile("b.fq", Pattern(1000)), mo).has_value());

  const std::string url = store.Endpoint() + "/bkt/a.fq";
  EXPECT_THAT(debug_, ::testing::Contains("[debug] tos request PUT " + url));
  EXPECT_THAT(debug_, ::testing::Contains(StartsWith("[debug] tos response 500 (elapsed=")));
  EXPECT_THAT(debug_, ::testing::Contains("[debug] tos retry 1 of 3 after 500ms"));
  const fake::ObjectStoreOptions& so = store.options();
  for (const std::string& line : debug_) {
    // The last two entries are not secrets themselves but mark a logged header or signature. An
    // empty string is a substring of every line, so this loop needs a store whose key, secret and
    // token are not empty.
    for (const std::string& secret : {so.access_key_id, so.secret_access_key, so.security_token,
                                      std::string("Authorization"), std::string("Signature=")}) {
      EXPECT_THAT(line, ::testing::Not(HasSubstr(secret)));
    }
  }
}

TEST_F(TosPut, EmptyFileBothWays) {
  fake::FakeObjectStore store;
  auto client = Client(store);
  const std::string file = WriteFile("empty.fq", "");
  ASSERT_TRUE(client->PutFile("bkt", "put.fq", file).has_value());
  transfer::MultipartOptions mo;
  mo.checkpoint_dir = CheckpointDir();
  // With no bytes there is no full part to send, yet the upload must still end in a stored object
  // of size 0, the same as the single put.
  auto up = client->UploadFileInParts("bkt", "parts.fq", file, mo);
  ASSERT_TRUE(up.has_value()) << up.error().message;
  for (const char* key : {"put.fq", "parts.fq"}) {
    ASSERT_TRUE(store.Object("bkt", key).has_value()) << key;
    EXPECT_EQ(store.Object("bkt", key)->size, 0);
    EXPECT_EQ(store.Object("bkt", key)->sha256, transfer::tos::Sha256Hex(""));
  }
}

}  // namespace
}  // namespace transfer_test
