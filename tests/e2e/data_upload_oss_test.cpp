// `vorn data upload --type oss`: temporary credentials for the target
// directory, files put straight into the object store (in parts above
// 50 MiB, with progress lines) and registered afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>

#include "platform/path_text.h"
#include "support/fake_object_store.h"
#include "support/sha256.h"
#include "transfer/oss_upload.h"
#include "upload_rig.h"

namespace {

using datatest::Json;
using fake::Answer;
using fake::StoreOp;
using uploadtest::Code;
using uploadtest::ErrorText;
using uploadtest::W;

// The first argument becomes the menuId of the token request and of the registration, which is why
// both are expected to carry "dR".
const std::string kDirR = transfertest::Dir("dR", "R");

// regex_match must cover the whole string, so 31 or 33 digits, capitals or dashes are refused.
bool IsHex32(const std::string& s) { return std::regex_match(s, std::regex("[0-9a-f]{32}")); }

// Two servers stand behind a run: fp answers the API calls (balance, directory, token,
// registration) and store takes the objects. The constructor sets up the balance answer alone, so
// a test that expects an upload calls Serve() before it runs the command.
struct OssRig : uploadtest::Rig {
  // The region is the one Token() hands out as "cn-test"; the two must be changed together.
  fake::FakeObjectStore store{[] {
    fake::ObjectStoreOptions o;
    o.region = "cn-test";
    return o;
  }()};

  // The region name decides the zone code of the requests: the default one is sent as "ve", while
  // "Beijing" turns into "bj" and is refused. English is set because the error texts compared
  // below are English.
  explicit OssRig(const std::string& region = "VORN-North2") {
    env.WriteConfig(testsupport::SessionConfig(
        {.base_url = fp.BaseURL(),
         .extra = "current_project: P1\ncurrent_region: " + region + "\nlang: en\nlanguage: en\n"}));
    Balance();
  }
  // The token answer's data, as a JSON text: the store's own credentials.
  std::string Token(const std::string& key = "u/webUpload/2024/S01/", const std::string& bucket = "bkt",
                    const std::string& endpoint = "") const {
    // The credentials come from the store itself, so requests made with this token match what the
    // store expects. The text is glued together without escaping, so a key or bucket holding a
    // quote or backslash would break the JSON.
    const auto& o = store.options();
    return R"({"accessKeyId":")" + o.access_key_id + R"(","accessKeySecret":")" + o.secret_access_key +
           R"(","stsToken":")" + o.security_token + R"(","stsDuration":"3600","bucket":")" + bucket +
           R"(","key":")" + key + R"(","region":"cn-test","prefix":"bkt","endpoint":")" +
           (endpoint.empty() ? store.Endpoint() : endpoint) + R"("})";
  }
  // token_data goes in as raw JSON under "data", while registration is the whole answer with its
  // own code. That lets a test refuse the registration and still have a good token.
  void Serve(const std::string& token_data, const std::string& registration = R"({"code":0,"data":null})") {
    Object("/Files/R", kDirR);
    fp.On("POST", transfer::kToolsTokenPath, Answer::Json(R"({"code":0,"data":)" + token_data + "}"));
    fp.On("POST", transfer::kOssRegisterPath, Answer::Json(registration));
  }
  // resize_file needs an existing file, hence the empty one made first. The added bytes read as
  // zeros, which gives a 50 MiB source without writing 50 MiB from the test.
  std::string Sparse(const std::string& name, int64_t size) const {
    const std::string p = local.Path(name);
    std::ofstream(p).close();
    std::filesystem::resize_file(p, size);
    return p;
  }
  // paths may hold several sources joined by commas. The default target ends in a slash: the
  // command's answer repeats it as typed, while the registration carries "/Files/R".
  testsupport::RunResult Oss(const std::string& paths, const std::string& target = "/Files/R/",
                             const std::string& format = "json") {
    return Upload({"--type", "oss", "--path", paths, "--target", target}, format);
  }
  // ASSERT_EQ cannot be used in a function that returns a value, so a wrong count is noted with
  // EXPECT_EQ, and an empty value is returned when nothing was sent rather than reading sent[0].
  jsonv::Value Registration() const {
    auto sent = Sent(transfer::kOssRegisterPath);
    EXPECT_EQ(sent.size(), 1u);
    return sent.empty() ? jsonv::Value() : Json(sent[0].body);
  }
};

TEST(DataUploadOss, RegionWithoutDirectUpload) {
  OssRig rig("Beijing");
  rig.fp.ExpectEveryRuleUsed();  // the balance check only
  auto r = rig.Oss(rig.local.Write("a.fq", "x"));
  EXPECT_EQ(r.exit_code, 7) << r.out;
  auto env = Json(r.out);
  EXPECT_EQ(Code(env), 10017);
  // Just the end of the text is compared. It names the zone code "bj", not the configured
  // "Beijing".
  EXPECT_TRUE(ErrorText(env).ends_with(
      R"(SDK direct upload is not supported in region "bj" yet; use --type web instead)"))
      << ErrorText(env);
  EXPECT_EQ(env.get("data")->get("target")->as_string(), "/Files/R/");
  // The region is refused before credentials are asked for.
  EXPECT_EQ(rig.fp.Count("POST", transfer::kToolsTokenPath), 0u);
}

TEST(DataUploadOss, OneFileWrittenAndRegistered) {
  OssRig rig;
  rig.Serve(rig.Token());
  rig.fp.ExpectEveryRuleUsed();
  const std::string bytes = fake::PatternText(0, 1000);
  auto r = rig.Oss(rig.local.Write("a.fq", bytes));
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");

  auto token_req = rig.Sent(transfer::kToolsTokenPath);
  ASSERT_EQ(token_req.size(), 1u);
  // The keys of the expected text stand in alphabetical order; a new field has to be put in its
  // sorted place here and in the registration below.
  EXPECT_EQ(W(Json(token_req[0].body)),
            R"({"action":"UPLOAD","env":"tos","menuId":"dR","project":"P1","zone":"ve"})");
  EXPECT_EQ(token_req[0].Header("X-Zone"), "ve");

  auto puts = rig.store.Requests();
  ASSERT_EQ(puts.size(), 1u);
  EXPECT_EQ(puts[0].op, StoreOp::PutObject);
  // The path is the bucket, then the token's key, then the file name: "bkt" +
  // "u/webUpload/2024/S01/" + "a.fq". The key brings its own closing slash.
  EXPECT_EQ(puts[0].path, "/bkt/u/webUpload/2024/S01/a.fq");
  EXPECT_EQ(puts[0].Header("X-Tos-Security-Token"), rig.store.options().security_token);
  EXPECT_EQ(puts[0].Header("Authorization"), "valid");
  // Comparing hashes shows that the stored bytes are those of the source, which a matching size of
  // 1000 would not.
  fake::Sha256 sha;
  sha.Add(bytes.data(), bytes.size());
  EXPECT_EQ(rig.store.Object("bkt", "u/webUpload/2024/S01/a.fq")->sha256, sha.Hex());

  jsonv::Value reg = rig.Registration();
  // Both ids are made by the command and cannot be known beforehand. They are read from the
  // request, checked for shape and for being different, and then put into the expected text so
  // that the rest can be compared as a whole.
  const std::string uid = reg.get("files")->as_array().at(0).get("uid")->as_string();
  const std::string task = reg.get("taskId")->as_string();
  EXPECT_TRUE(IsHex32(uid)) << uid;
  EXPECT_TRUE(IsHex32(task)) << task;
  EXPECT_NE(uid, task);
  // sampleNum is "S01", the closing segment of the token's key. ossPath starts with the bucket and
  // has no leading slash, unlike the path of the put.
  EXPECT_EQ(W(reg), R"({"__computedFolderMetadata":{},"files":[{"fileName":"a.fq",)"
                    R"("ossPath":"bkt/u/webUpload/2024/S01/a.fq","ossSize":1000,"uid":")" +
                        uid + R"(","zone":"ve"}],"level":"project","menuId":"dR","projectId":"P1",)"
                              R"("sampleNum":"S01","taskId":")" +
                        task + R"(","virtualPath":"/Files/R","zone":"ve"})");

  auto env = Json(r.out);
  // The success message is Chinese although the configuration asks for English.
  EXPECT_EQ(env.get("message")->as_string(), "本地文件上传成功");
  EXPECT_EQ(W(env.get("data")), R"({"cluster_mode":"oss","items":[{"file_name":"a.fq","item_index":1,)"
                                R"("status":"uploaded"}],"status":"completed","target":"/Files/R/","total_count":1})");
}

TEST(DataUploadOss, KeyWithoutSampleSegment) {
  OssRig rig;
  // This key starts with a slash and has no sample number in it. The slash is dropped, giving
  // "bkt/x/y/a.fq" and not "bkt//x/y/a.fq", and sampleNum becomes "VIRP1", which ends in the
  // project id P1, rather than the last segment "y".
  rig.Serve(rig.Token("/x/y/"));
  auto r = rig.Oss(rig.local.Write("a.fq", "abc"));
  ASSERT_EQ(r.exit_code, 0) << r.out;
  jsonv::Value reg = rig.Registration();
  EXPECT_EQ(reg.get("files")->as_array().at(0).get("ossPath")->as_string(), "bkt/x/y/a.fq");
  EXPECT_EQ(reg.get("sampleNum")->as_string(), "VIRP1");
}

TEST(DataUploadOss, BalanceFirst) {
  OssRig rig;
  // The constructor has already set up a passing balance, so that rule is cleared before the
  // refusing one is added.
  rig.fp.Reset();
  rig.Balance("false");
  // The source does not exist, yet the balance error is the one reported: the balance is asked
  // before the files are looked at.
  auto r = rig.Oss(rig.local.Path("missing.fq"));
  EXPECT_EQ(r.exit_code, 2) << r.out;
  EXPECT_EQ(Code(Json(r.out)), 12020);
  EXPECT_EQ(rig.fp.Requests().size(), 1u);
}

// The temporary credentials show nowhere, not even in --debug lines.
TEST(DataUploadOss, CredentialsNeverShown) {
  OssRig rig;
  rig.Serve(rig.Token());
  auto r = rig.Upload({"--type", "oss", "--path", rig.local.Write("a.fq", "a"), "--target", "/Files/R", "--debug"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  // Proves that debug output was really on; without it the searches below would pass on an empty
  // stderr.
  EXPECT_NE(r.err.find("[debug] request POST"), std::string::npos) << r.err;
  for (const std::string& secret : {rig.store.options().access_key_id, rig.store.options().secret_access_key,
                                    rig.store.options().security_token}) {
    EXPECT_EQ(r.err.find(secret), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find(secret), std::string::npos) << r.out;
  }
}

// Below 50 MiB one put without progress; from 50 MiB on in 20 MiB parts with
// progress lines, each 10 points or more above the last, 100% once.
TEST(DataUploadOss, LargeFilesGoInParts) {
  struct Case {
    // The sizes lie on both sides of the limit: 52428799 bytes go in a single put, 52428800 bytes
    // in three parts of 20, 20 and 10 MiB. The shift is done on int64_t to match the type of the
    // field.
    int64_t size;
    size_t parts;  // 0: a single put
  } cases[] = {{(int64_t{50} << 20) - 1, 0}, {int64_t{50} << 20, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    // A new rig for each size, so the store's counts start from zero.
    OssRig rig;
    rig.Serve(rig.Token());
    auto r = rig.Run("upload", {"--type", "oss", "--path", rig.Sparse("m.bin", c.size), "--target", "/Files/R/"},
                     "json", testsupport::kRunLimit);
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(rig.store.Count(StoreOp::PutObject), c.parts == 0 ? 1u : 0u);
    EXPECT_EQ(rig.store.Count(StoreOp::UploadPart), c.parts);
    EXPECT_EQ(rig.store.Object("bkt", "u/webUpload/2024/S01/m.bin")->size, c.size);
    // A single put prints no progress at all, so there are no lines to read for this size.
    if (c.parts == 0) {
      EXPECT_EQ(r.err, "");
      continue;
    }
    std::smatch m;
    int last = 0;
    size_t hundreds = 0;
    // Any other line on stderr fails the test. The match is an ASSERT because the next step turns
    // its captured digits into a number.
    for (const auto& line : testsupport::OutputLines(r.err)) {
      ASSERT_TRUE(std::regex_match(line, m, std::regex(R"(  \[upload\] m\.bin: (\d+)%)"))) << line;
      const int pct = std::stoi(m[1]);
      // The last step may be shorter than 10 points: 40, 80, 100 passes by the first condition
      // alone, while 95 followed by 100 passes by the second. A repeated 100 fails both.
      EXPECT_TRUE(pct - last >= 10 || (pct == 100 && pct > last)) << r.err;
      hundreds += pct == 100 ? 1 : 0;
      last = pct;
    }
    // Also catches a run that printed no progress, where the loop above had nothing to check.
    EXPECT_EQ(hundreds, 1u) << r.err;
  }
}

// A profile folder named in other letters than ASCII holds the settings,
// the history and the checkpoint of an upload that broke off, which the next
// run resumes from; nothing is made beside it. The checkpoint holds the
// file's time of last change in nanoseconds since 1970.
TEST(DataUploadOss, NonAsciiProfileFolder) {
  const std::string profile = "Jörg Smith 测试";
  OssRig rig;
  rig.Serve(rig.Token());
  // Done before the first run, so that the broken upload and the resumed one share a profile
  // folder and the second can find the checkpoint of the first.
  rig.env.MoveHome(profile);
  const std::string file = rig.Sparse("m.bin", int64_t{50} << 20);
  // 2024-05-06 07:08:09 UTC
  const std::chrono::sys_seconds changed{std::chrono::seconds{1714979289}};
  // The file clock's epoch is left to the implementation, so the time is converted from the system
  // clock instead of being built from the seconds directly. It is set before the upload because
  // the checkpoint records it.
  std::filesystem::last_write_time(platform::Utf8Path(file), std::chrono::file_clock::from_sys(changed));
  const std::vector<std::string> upload = {"--type", "oss", "--path", file, "--target", "/Files/R/"};
  // The last of the three parts fails until the store takes it again.
  rig.store.AddFault({.op = StoreOp::UploadPart, .part = 3, .nth = 0, .status = 500});
  auto broken = rig.Run("upload", upload, "json", testsupport::kRunLimit);
  // A file that fails to upload does not change the exit code of the process; the failure is told
  // in the JSON answer.
  EXPECT_EQ(broken.exit_code, 0) << broken.out;
  EXPECT_EQ(broken.err.find("history"), std::string::npos) << broken.err;
  std::vector<std::string> checkpoints;
  for (const std::string& entry : rig.env.outer().Tree()) {
    EXPECT_TRUE(entry.starts_with(profile)) << entry << " made outside the profile folder";
    if (entry.starts_with(profile + "/.cache/vorn/tos-checkpoints/")) checkpoints.push_back(entry);
  }
  // The checkpoint must outlive the failed run, and one source leaves one checkpoint.
  ASSERT_EQ(checkpoints.size(), 1u);
  EXPECT_TRUE(checkpoints[0].ends_with(".json")) << checkpoints[0];
  const std::string checkpoint = testsupport::ReadFile(platform::Utf8Path(rig.env.outer().Path(checkpoints[0])));
  // 1714979289 seconds times 10^9. The comma in the searched text makes sure the number ends
  // there, so a value with further digits does not match.
  EXPECT_NE(checkpoint.find(R"("file_mtime_ns": 1714979289000000000,)"), std::string::npos) << checkpoint;

  rig.store.ClearFaults();
  auto resumed = rig.Run("upload", upload, "json", testsupport::kRunLimit);
  ASSERT_EQ(resumed.exit_code, 0) << resumed.out << resumed.err;
  EXPECT_EQ(Json(resumed.out).get("message")->as_string(), "本地文件上传成功");
  // The store counts over both runs, so 1 means that part 1 was sent by the broken run and not
  // again. One CreateUpload likewise shows that the second run carried on the same multipart
  // upload instead of starting another.
  EXPECT_EQ(rig.store.Count(StoreOp::UploadPart, 1), 1u) << "part 1 was sent again";
  EXPECT_EQ(rig.store.Count(StoreOp::CreateUpload), 1u);
  EXPECT_EQ(rig.store.Object("bkt", "u/webUpload/2024/S01/m.bin")->size, int64_t{50} << 20);

  // These commands go through the same moved profile: one rewrites its config, the other reads the
  // history the uploads left.
  auto language = rig.env.Run({"config", "language", "zh"});
  EXPECT_EQ(language.exit_code, 0) << language.err;
  EXPECT_NE(rig.env.ReadConfig().find("lang: zh"), std::string::npos) << rig.env.ReadConfig();
  auto history = rig.env.Run({"history", "ls", "--output", "json"});
  EXPECT_EQ(history.exit_code, 0) << history.out << history.err;
  EXPECT_NE(history.out.find("data upload"), std::string::npos) << history.out;
  // The folder is looked through again because the resumed run, the config change and the history
  // listing came after the first look. Comparing lists makes a failure print the stray names.
  std::vector<std::string> outside;
  for (const std::string& entry : rig.env.outer().Tree()) {
    if (!entry.starts_with(profile)) outside.push_back(entry);
  }
  EXPECT_EQ(outside, std::vector<std::string>{});
  const std::vector<std::string> tree = rig.env.outer().Tree();
  for (const std::string& own : {profile + "/.vorn/config.yaml", profile + "/.cache/vorn/history.db"}) {
    EXPECT_NE(std::find(tree.begin(), tree.end(), own), tree.end()) << own;
  }
}

// A source some 300 characters long (on Windows reached through the long
// form of its path): uploaded in parts from its path relative to the
// working folder, the last part failing, then resumed from its absolute
// path, the same file, which sends that part alone.
TEST(DataUploadOss, SourceOfThreeHundredCharactersResumes) {
  OssRig rig;
  rig.Serve(rig.Token());
  const std::string rel = uploadtest::LongRelativePath("m.bin");
  // Guards the test itself: with a shorter path it would pass without trying a long one.
  ASSERT_GE(rel.size(), 300u);
  const std::string full = rig.local.Write(rel, "");
  std::filesystem::resize_file(platform::Utf8Path(full), int64_t{50} << 20);
  // Both runs start in the same working folder, so the way the path is typed is all that differs
  // between them. The checkpoint must therefore be found for the file, not for the typed text.
  auto upload = [&](const std::string& typed) {
    return rig.env.Run({"data", "upload", "--type", "oss", "--path", typed, "--target", "/Files/R/", "--output", "json"},
                       "", testsupport::kRunLimit, rig.local.path());
  };
  rig.store.AddFault({.op = StoreOp::UploadPart, .part = 3, .nth = 0, .status = 500});
  auto broken = upload(rel);
  EXPECT_EQ(broken.exit_code, 0) << broken.out << broken.err;
  EXPECT_EQ(W(Json(broken.out).get("data")->get("items")), R"([{"file_name":"m.bin","item_index":1,"status":"failed"}])");
  EXPECT_EQ(rig.store.Count(StoreOp::UploadPart, 1), 1u);
  EXPECT_EQ(rig.store.Count(StoreOp::UploadPart, 2), 1u);
  // The failing part may be tried several times, so its count is kept rather than fixed; the
  // resumed run must then add exactly one.
  const size_t third = rig.store.Count(StoreOp::UploadPart, 3);
  EXPECT_GE(third, 1u);

  rig.store.ClearFaults();
  auto resumed = upload(full);
  ASSERT_EQ(resumed.exit_code, 0) << resumed.out << resumed.err;
  EXPECT_EQ(Json(resumed.out).get("message")->as_string(), "本地文件上传成功");
  EXPECT_EQ(rig.store.Count(StoreOp::UploadPart, 1), 1u) << "part 1 was sent again";
  EXPECT_EQ(rig.store.Count(StoreOp::UploadPart, 2), 1u) << "part 2 was sent again";
  EXPECT_EQ(rig.store.Count(StoreOp::UploadPart, 3), third + 1);
  EXPECT_EQ(rig.store.Count(StoreOp::CreateUpload), 1u);
  EXPECT_EQ(rig.store.Object("bkt", "u/webUpload/2024/S01/m.bin")->size, int64_t{50} << 20);
}

// A file the store refuses is a failed entry; the others are registered.
TEST(DataUploadOss, RefusedPutIsAFailedEntry) {
  OssRig rig;
  rig.Serve(rig.Token());
  // The second put is the one refused, which falls on b.fq because files are sent in the order
  // they are listed. c.fq still goes up after it.
  rig.store.AddFault({.op = StoreOp::PutObject, .nth = 2, .status = 403, .code = "AccessDenied"});
  auto r = rig.Oss(rig.local.Write("a.fq", "a") + "," + rig.local.Write("b.fq", "b") + "," +
                   rig.local.Write("c.fq", "c"));
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  auto env = Json(r.out);
  // The answer carries exit code 1 while the process itself ends with 0, and error stays null: a
  // partly failed upload is told by the message and by the status of the items.
  EXPECT_EQ(env.get("exit_code")->number(), 1);
  EXPECT_EQ(env.get("message")->as_string(), "1个文件上传失败!");
  EXPECT_TRUE(env.get("error")->is_null());
  EXPECT_EQ(W(env.get("data")->get("items")),
            R"([{"file_name":"a.fq","item_index":1,"status":"uploaded"},)"
            R"({"file_name":"b.fq","item_index":2,"status":"failed"},)"
            R"({"file_name":"c.fq","item_index":3,"status":"uploaded"}])");
  jsonv::Value reg = rig.Registration();
  const auto& files = reg.get("files")->as_array();
  // An ASSERT, as the two entries are read by index next.
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].get("fileName")->as_string(), "a.fq");
  EXPECT_EQ(files[1].get("fileName")->as_string(), "c.fq");
}

TEST(DataUploadOss, RegistrationRefused) {
  OssRig rig;
  rig.Serve(rig.Token(), R"({"code":5999,"msg":"x"})");
  auto r = rig.Oss(rig.local.Write("a.fq", "a"));
  EXPECT_EQ(r.exit_code, 7) << r.out;
  auto env = Json(r.out);
  EXPECT_EQ(Code(env), 10017);
  EXPECT_EQ(ErrorText(env),
            "Failed to create upload task: objects uploaded to storage, but metadata registration failed: "
            "Unknown data module error: x");
  // The object was already written when the registration was refused, as the error text also says.
  EXPECT_EQ(rig.store.Count(StoreOp::PutObject), 1u);
}

TEST(DataUploadOss, TokenRefused) {
  // Lends its Token() to build the case texts; no command is run with it.
  OssRig rig0;
  struct Case {
    const char* name;
    std::string data;
    std::string error;  // the start of the transfer's text
  } cases[] = {
      {"no bucket", rig0.Token("u/", ""), "Internal system error: incomplete tools token response"},
      {"a list", "[]", "Internal system error: unmarshal tools token: "},
      {"plain http elsewhere", rig0.Token("u/", "bkt", "http://example.com"),
       "Internal system error: create storage client: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OssRig rig;
    // Set up by hand instead of through Serve(), with no registration rule, since the run must end
    // at the token.
    rig.Object("/Files/R", kDirR);
    rig.fp.On("POST", transfer::kToolsTokenPath, Answer::Json(R"({"code":0,"data":)" + c.data + "}"));
    auto r = rig.Oss(rig.local.Write("a.fq", "a"));
    EXPECT_EQ(r.exit_code, 7) << r.out;
    auto env = Json(r.out);
    EXPECT_EQ(Code(env), 10017);
    const std::string text = ErrorText(env);
    // The texts that end in a colon go on with a detail that is left open here.
    EXPECT_TRUE(text.starts_with(c.error)) << text;
    // The credentials never show.
    EXPECT_EQ(r.out.find(rig.store.options().secret_access_key), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(rig.store.options().security_token), std::string::npos) << r.out;
    EXPECT_TRUE(rig.store.Requests().empty());
  }
}

// Every source is checked before the first object is written.
TEST(DataUploadOss, SourcesCheckedFirst) {
  // The sign takes three bytes in UTF-8, so 60 of them make the 180 that the error reports. The
  // limit of 150 thus counts bytes: counted as characters, this name would pass.
  const std::string long_name = [] {
    std::string s;
    for (int i = 0; i < 60; ++i) s += "名";
    return s;
  }();
  struct Case {
    const char* name;
    std::string second;  // the source after a.fq, in the local folder
    std::string error;   // the transfer's text ("@" the local folder)
  } cases[] = {
      {"a directory", "sub", "Folder upload not supported: directory upload not supported: @sub"},
      {"a long name", long_name, "Unknown data module error: file name too long (180 chars, max 150): " + long_name},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OssRig rig;
    rig.Serve(rig.Token());
    // Writing sub/x is what makes "sub" a directory.
    rig.local.Write("sub/x", "x");
    rig.local.Write(long_name, "n");
    const std::string dir = rig.local.path().string() + "/";
    // The good file stands first on purpose: had the sources been checked one at a time while
    // uploading, a.fq would already be in the store.
    auto r = rig.Oss(rig.local.Write("a.fq", "a") + "," + dir + c.second);
    EXPECT_EQ(r.exit_code, 7) << r.out;
    auto env = Json(r.out);
    EXPECT_EQ(Code(env), 10017);
    std::string want = c.error;
    // "@sub" becomes the local folder's path followed by "sub". The long name case has no "@" and
    // stays as it is.
    if (want.find('@') != std::string::npos) want.replace(want.find('@'), 1, dir);
    EXPECT_EQ(ErrorText(env), want);
    EXPECT_TRUE(rig.store.Requests().empty());
    EXPECT_EQ(rig.fp.Count("POST", transfer::kOssRegisterPath), 0u);
  }
}

}  // namespace
