#pragma once
// A signed-in session (project P1 in zone bj) against a fake platform that
// knows a few remote objects, for the copy and move tests. Look-ups of paths
// the test did not declare fail the test (the fake is strict).
#include <chrono>
#include <string>
#include <vector>

#include "data_session.h"
#include "transfer/copy_move.h"
#include "unit/data/removal_fake.h"

namespace transfertest {

using fake::Answer;

// A folder record and a file record.
inline std::string Dir(const std::string& id, const std::string& name, const std::string& extra = "") {
  return R"({"id":")" + id + R"(","menuName":")" + name + R"(","dataType":1,"menuPath":"/Files/)" + name +
         R"(","parentId":"root")" + extra + "}";
}
inline std::string File(const std::string& id, const std::string& name, const std::string& extra = "") {
  return R"({"id":")" + id + R"(","name":")" + name + R"(","dataType":0,"menuPath":"/Files/RawData","parentId":"p-)" +
         id + "\"" + extra + "}";
}

struct Rig {
  testsupport::VornEnv env;
  fake::FakePlatform fp;
  explicit Rig(const std::string& cwd = "/Files") { datatest::WriteSession(env, fp, cwd); }

  // The look-up of `path` (no trailing "/") answers `record`; "" answers no record.
  void Object(const std::string& path, const std::string& record) {
    const size_t slash = path.rfind('/');
    const std::string parent = path.substr(0, slash), name = path.substr(slash + 1);
    fake::Rule r;
    r.method = "POST";
    r.path = datatest::kMetaQuery;
    r.body_has = path == "/Files" ? R"("recursion":0,"searchName":"Files")"
                                  : R"("menuPath":")" + parent + R"(","searchName":")" + name + R"(")";
    r.answers.push_back(Answer::Json(R"({"code":0,"data":{"total":1,"records":[)" + record + "]}}"));
    fp.AddRule(std::move(r));
  }
  void Missing(const std::string& path) { Object(path, ""); }

  // The count request of the removal endpoint (a deletion finds no rule).
  void Count(const std::string& answer) {
    fake::Rule r;
    r.method = "POST";
    r.path = data::kRemoveDirectoryPath;
    r.body_has = datatest::kCountMarker;
    r.answers.push_back(Answer::Json(answer));
    fp.AddRule(std::move(r));
  }
  void Count(long n) { Count(R"({"code":0,"data":{"data":)" + std::to_string(n) + "}}"); }


  testsupport::RunResult Run(const std::string& command, std::vector<std::string> args,
                             const std::string& format = "json",
                             std::chrono::milliseconds limit = testsupport::kRunLimit) {
    args.insert(args.begin(), {"data", command});
    if (!format.empty()) args.insert(args.end(), {"--output", format});
    return env.Run(args, "", limit);
  }
};

// The lines of NDJSON output, parsed.
inline std::vector<jsonv::Value> Lines(const std::string& out) {
  std::vector<jsonv::Value> lines;
  for (size_t p = 0, q; (q = out.find('\n', p)) != std::string::npos; p = q + 1) {
    lines.push_back(datatest::Json(out.substr(p, q - p)));
  }
  return lines;
}

inline std::string W(const jsonv::Value* v) { return v ? jsonv::Write(*v) : "<absent>"; }
inline std::string W(const jsonv::Value& v) { return jsonv::Write(v); }

}  // namespace transfertest
