#pragma once
// `vorn data download` end to end: a signed-in session in project P001 and
// region bj, the records the look-ups find, the answers of the download
// endpoint, and runs in a working directory of their own.
#include <string>
#include <vector>

#include "jsonv/json.h"
#include "support/fake_platform.h"
#include "support/session_fixture.h"
#include "support/temp_dir.h"
#include "support/vorn_process.h"

namespace dltest {

inline constexpr const char* kMetaQuery = "/api/data/file/meta/query";
inline constexpr const char* kDownloadFile = "/api/data/file/downloadFile";

struct Rig {
  testsupport::VornEnv env;
  fake::FakePlatform fp;
  testsupport::TempDir work;  // the working directory of every run

  // The raw-socket fake (fake::Options::Raw()) also reads the body of a GET.
  explicit Rig(fake::Options opts = {}) : fp(std::move(opts)) { Configure("current_project: P001\n"); }

  // Rewrites the configuration: signed in, region bj, English, and `extra`
  // (the current project, tools).
  void Configure(const std::string& extra) {
    env.WriteConfig(testsupport::SessionConfig(
        {.base_url = fp.BaseURL(), .extra = extra + "current_region: bj\nlang: en\nlanguage: en\n"}));
  }

  // The look-up of `path` ("/Files/raw/a.txt") finds this record.
  void Record(const std::string& path, const std::string& record_json) {
    Lookup(path, fake::Answer::Json(R"({"code":0,"data":{"total":1,"records":[)" + record_json + "]}}"));
  }
  void File(const std::string& path, const std::string& id, const std::string& name, long long size = 10) {
    Record(path, R"({"id":")" + id + R"(","name":")" + name + R"(","dataType":0,"fileSize":")" +
                     std::to_string(size) + R"("})");
  }
  // The look-up of `path` gets this answer.
  void Lookup(const std::string& path, fake::Answer answer) {
    const size_t cut = path.rfind('/');
    fake::Rule r;
    r.method = "POST";
    r.path = kMetaQuery;
    r.body_has = R"("menuPath":")" + path.substr(0, cut) + R"(","searchName":")" + path.substr(cut + 1) + "\"";
    r.answers = {std::move(answer)};
    fp.AddRule(std::move(r));
  }
  // The download of record `id` gets this answer.
  void Serve(const std::string& id, fake::Answer answer) {
    fake::Rule r;
    r.method = "GET";
    r.path = kDownloadFile;
    r.query = {{"id", id}};
    r.answers = {std::move(answer)};
    fp.AddRule(std::move(r));
  }

  testsupport::RunResult Run(std::vector<std::string> args, const std::string& format = "json") const {
    args.insert(args.begin(), {"data", "download"});
    if (!format.empty()) args.insert(args.end(), {"--output", format});
    return env.Run(args, "", testsupport::kRunLimit, work.path());
  }

  size_t Downloads() const { return fp.Count("GET", kDownloadFile); }
};

inline jsonv::Value Json(const std::string& text) {
  auto v = jsonv::Parse(text);
  return v ? *v : jsonv::Value();
}

// A text as a JSON string holds it, where only backslashes need escapes.
inline std::string InJson(std::string text) {
  for (size_t at = 0; (at = text.find('\\', at)) != std::string::npos; at += 2) text.insert(at, 1, '\\');
  return text;
}

// One file's result as the JSON output writes it; a `message` (as JSON text)
// makes it a failure.
inline std::string Result(const std::string& path, const std::string& name, const std::string& local, long long size,
                          const std::string& message = "") {
  std::string out = R"({"local_path":")" + InJson(local) + R"(",)";
  if (!message.empty()) out += R"("message":")" + message + R"(",)";
  return out + R"("name":")" + name + R"(","path":")" + path + R"(","size":)" + std::to_string(size) +
         R"(,"status":")" + (message.empty() ? "success" : "failed") + R"("})";
}

inline std::string DataText(const jsonv::Value& envelope) {
  const jsonv::Value* d = envelope.get("data");
  return d ? jsonv::Write(*d) : "<no data>";
}

// A local file as vorn names it: the folder and the name joined with the
// system's separator.
inline std::string Local(const std::string& dir, const std::string& name) {
#ifdef _WIN32
  return dir + "\\" + name;
#else
  return dir + "/" + name;
#endif
}

}  // namespace dltest
