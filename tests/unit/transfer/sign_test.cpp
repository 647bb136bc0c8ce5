// Signing vectors made by tos_sign_vectors.py (beside this file), a separate
// implementation of the signing rules: the signer must reproduce each
// canonical request, string to sign and signature byte for byte.
#include <gtest/gtest.h>

#include <chrono>

#include "transfer/tos_sign.h"

namespace {

using namespace transfer::tos;

// Payload hash of the create-upload vector. It stands both in the x-tos-content-sha256 header and
// as the last line of the canonical request, so the two must agree.
constexpr char kEmptySha[] = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
constexpr char kCompleteSha[] = "02bc54071decdee1401ef7963bb0ede9dd0b5e9c785e2d9eec2f95c01e912511";

// One request and what each signing stage must make of it. The stages build on each other: the
// canonical request is hashed into the string to sign, that is signed, and the signature ends the
// authorization value. When a vector fails, the first field that differs shows the stage to look
// at.
struct Vector {
  const char* name;
  const char* method;
  const char* path;  // decoded
  // Pairs are raw and in no special order; the signer sorts and encodes them. uploadId "u/1+2=="
  // before partNumber "3" must become "partNumber=3&uploadId=u%2F1%2B2%3D%3D", and an empty value
  // keeps its sign, as in "uploads=".
  Pairs query;
  // Names are in mixed case and not sorted. The canonical form lowers and sorts them, so
  // X-Tos-Content-Sha256 moves ahead of X-Tos-Date although it is listed after it.
  Pairs headers;  // without the token
  const char* payload_hash;
  // An empty string means a request without a token, for which the test adds no token header at
  // all.
  const char* token;
  const char* canonical;
  // Four lines: the algorithm, the time, the scope made of date, region and "tos/request", and the
  // hash of the canonical request.
  const char* to_sign;
  const char* signature;
  const char* authorization;
};

// Time, region and keys are the same in each vector, so the scope is too; what varies is the
// method, path, query, headers, token and payload hash.
const Vector kVectors[] = {
    {"put object, no token", "PUT", "/bkt/u/webUpload/2024/S01/a.fq", {},
     {{"Host", "127.0.0.1:19000"}, {"X-Tos-Date", "20240102T030405Z"}, {"X-Tos-Content-Sha256", "UNSIGNED-PAYLOAD"}},
     "UNSIGNED-PAYLOAD", "",
     "PUT\n/bkt/u/webUpload/2024/S01/a.fq\n\nhost:127.0.0.1:19000\nx-tos-content-sha256:UNSIGNED-PAYLOAD\n"
     "x-tos-date:20240102T030405Z\n\nhost;x-tos-content-sha256;x-tos-date\nUNSIGNED-PAYLOAD",
     "TOS4-HMAC-SHA256\n20240102T030405Z\n20240102/cn-beijing/tos/request\n"
     "b7b0ab12d3df90931eddcc141ae0a1c161639c23bc51a40f4601a00dda7405a0",
     "91d0299032ca73a33295f0879d7bf2082e3f625dfbc6f5f0c2c75f1d5968a1b4",
     "TOS4-HMAC-SHA256 Credential=AKLTtest/20240102/cn-beijing/tos/request,"
     "SignedHeaders=host;x-tos-content-sha256;x-tos-date,"
     "Signature=91d0299032ca73a33295f0879d7bf2082e3f625dfbc6f5f0c2c75f1d5968a1b4"},
    {"put object with token, key with blank and slashes", "PUT", "/bkt//x/y/a b+c.fq", {},
     {{"Host", "127.0.0.1:19000"}, {"X-Tos-Date", "20240102T030405Z"}, {"X-Tos-Content-Sha256", "UNSIGNED-PAYLOAD"}},
     "UNSIGNED-PAYLOAD", "sts/TOKEN+1==",
     "PUT\n/bkt//x/y/a%20b%2Bc.fq\n\nhost:127.0.0.1:19000\nx-tos-content-sha256:UNSIGNED-PAYLOAD\n"
     "x-tos-date:20240102T030405Z\nx-tos-security-token:sts/TOKEN+1==\n\n"
     "host;x-tos-content-sha256;x-tos-date;x-tos-security-token\nUNSIGNED-PAYLOAD",
     "TOS4-HMAC-SHA256\n20240102T030405Z\n20240102/cn-beijing/tos/request\n"
     "00763c0dfee51858a19225feaf9170db0f7a04cd9f9e3c8efe1aa209eb373eb1",
     "aa650a4b57baa768eba345051b6291f0e8a42adc04df9f69ee959d253f7219ee",
     "TOS4-HMAC-SHA256 Credential=AKLTtest/20240102/cn-beijing/tos/request,"
     "SignedHeaders=host;x-tos-content-sha256;x-tos-date;x-tos-security-token,"
     "Signature=aa650a4b57baa768eba345051b6291f0e8a42adc04df9f69ee959d253f7219ee"},
    {"create upload with token", "POST", "/dir/a.fq", {{"uploads", ""}},
     {{"Host", "bkt.tos-cn-beijing.example.com"}, {"X-Tos-Date", "20240102T030405Z"},
      {"X-Tos-Content-Sha256", kEmptySha}},
     kEmptySha, "sts/TOKEN+1==",
     "POST\n/dir/a.fq\nuploads=\nhost:bkt.tos-cn-beijing.example.com\n"
     "x-tos-content-sha256:e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\n"
     "x-tos-date:20240102T030405Z\nx-tos-security-token:sts/TOKEN+1==\n\n"
     "host;x-tos-content-sha256;x-tos-date;x-tos-security-token\n"
     "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
     "TOS4-HMAC-SHA256\n20240102T030405Z\n20240102/cn-beijing/tos/request\n"
     "1e5af246f806c2bc50bc07faa5da8de05fa54aeb1e775a7018300e7e413b0c4d",
     "f2a403001427928befc2bd2e9e64ef35c744f05fb7c667a64b7c80c1bb3a2b89",
     "TOS4-HMAC-SHA256 Credential=AKLTtest/20240102/cn-beijing/tos/request,"
     "SignedHeaders=host;x-tos-content-sha256;x-tos-date;x-tos-security-token,"
     "Signature=f2a403001427928befc2bd2e9e64ef35c744f05fb7c667a64b7c80c1bb3a2b89"},
    {"upload part, query sorted and encoded", "PUT", "/bkt/a.fq", {{"uploadId", "u/1+2=="}, {"partNumber", "3"}},
     {{"Host", "[::1]:9"}, {"X-Tos-Date", "20240102T030405Z"}, {"X-Tos-Content-Sha256", "UNSIGNED-PAYLOAD"}},
     "UNSIGNED-PAYLOAD", "",
     "PUT\n/bkt/a.fq\npartNumber=3&uploadId=u%2F1%2B2%3D%3D\nhost:[::1]:9\nx-tos-content-sha256:UNSIGNED-PAYLOAD\n"
     "x-tos-date:20240102T030405Z\n\nhost;x-tos-content-sha256;x-tos-date\nUNSIGNED-PAYLOAD",
     "TOS4-HMAC-SHA256\n20240102T030405Z\n20240102/cn-beijing/tos/request\n"
     "909b1bedee584e51b2a1ab6705a9141a0332ebb6421354791d8f2857f7243c76",
     "09b6e9ea2e622ac73cef33292bb990ffa79fc7114df50e058879a38ebf967662",
     "TOS4-HMAC-SHA256 Credential=AKLTtest/20240102/cn-beijing/tos/request,"
     "SignedHeaders=host;x-tos-content-sha256;x-tos-date,"
     "Signature=09b6e9ea2e622ac73cef33292bb990ffa79fc7114df50e058879a38ebf967662"},
    {"complete with content type and token", "POST", "/bkt/a.fq", {{"uploadId", "U1"}},
     {{"Host", "127.0.0.1:19000"}, {"Content-Type", "application/json"}, {"X-Tos-Date", "20240102T030405Z"},
      {"X-Tos-Content-Sha256", kCompleteSha}},
     kCompleteSha, "sts/TOKEN+1==",
     "POST\n/bkt/a.fq\nuploadId=U1\ncontent-type:application/json\nhost:127.0.0.1:19000\n"
     "x-tos-content-sha256:02bc54071decdee1401ef7963bb0ede9dd0b5e9c785e2d9eec2f95c01e912511\n"
     "x-tos-date:20240102T030405Z\nx-tos-security-token:sts/TOKEN+1==\n\n"
     "content-type;host;x-tos-content-sha256;x-tos-date;x-tos-security-token\n"
     "02bc54071decdee1401ef7963bb0ede9dd0b5e9c785e2d9eec2f95c01e912511",
     "TOS4-HMAC-SHA256\n20240102T030405Z\n20240102/cn-beijing/tos/request\n"
     "33ae332e99c9a75f7443022224fd5cb20b37cb09482ac51d5a632fa26e5c67e5",
     "6fbbc696d7645165164cdd850dbaecffc24e12d338a30925e5b2c0bd8481b7ea",
     "TOS4-HMAC-SHA256 Credential=AKLTtest/20240102/cn-beijing/tos/request,"
     "SignedHeaders=content-type;host;x-tos-content-sha256;x-tos-date;x-tos-security-token,"
     "Signature=6fbbc696d7645165164cdd850dbaecffc24e12d338a30925e5b2c0bd8481b7ea"},
};

TEST(TosSign, MatchesIndependentVectors) {
  // 2024-01-02 03:04:05 UTC.
  const auto when = std::chrono::system_clock::time_point(std::chrono::seconds(1704164645));
  for (const Vector& v : kVectors) {
    SCOPED_TRACE(v.name);
    // The path is encoded here and the query is not: CanonicalRequest takes the path as it stands
    // but encodes the query itself. Encoding the path a second time would turn "%20" into "%2520".
    // The double slash in "/bkt//x/y/a b+c.fq" has to survive, since it belongs to the object key.
    SignInput in{v.method, UriEncode(v.path, true), v.query, v.headers, v.payload_hash, SignTime(when), "cn-beijing"};
    // The token has to be among the headers before anything is computed, because it is signed like
    // the others and named in SignedHeaders. Adding it at the end does no harm, as the signer
    // sorts the names.
    if (*v.token != '\0') in.headers.emplace_back("X-Tos-Security-Token", v.token);
    EXPECT_EQ(CanonicalRequest(in), v.canonical);
    EXPECT_EQ(StringToSign(in), v.to_sign);
    EXPECT_EQ(Signature("c2VjcmV0/KEY+1", in), v.signature);
    EXPECT_EQ(Authorization("AKLTtest", "c2VjcmV0/KEY+1", in), v.authorization);
  }
}

TEST(TosSign, EncodingRoundTrips) {
  const std::string raw = "a b+c/%7e~é\x01";
  // With true, "/" stays as it is; with false it becomes "%2F", and nothing else differs. A
  // percent sign in the input is encoded itself, so "%7e" gives "%257e" and decodes back to "%7e",
  // not to "~". Letters outside ASCII are encoded byte by byte.
  EXPECT_EQ(UriEncode(raw, true), "a%20b%2Bc/%257e~%C3%A9%01");
  EXPECT_EQ(UriEncode(raw, false), "a%20b%2Bc%2F%257e~%C3%A9%01");
  EXPECT_EQ(UriDecode(UriEncode(raw, false)), raw);
  // A percent sign without two hex digits after it is kept as text: at the end of the input,
  // before "zz", and before a single "4".
  EXPECT_EQ(UriDecode("100%"), "100%");
  EXPECT_EQ(UriDecode("%zz%4"), "%zz%4");
}

}  // namespace
