#pragma once
// A signed-in session for the `data upload` tests: project P1 in zone bj,
// English messages, the target directory /Files/RawData (id d1) known to the
// fake platform, local files in a folder of the test's own.
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "transfer/upload_balance.h"
#include "transfer/upload_other.h"
#include "transfer_rig.h"

namespace uploadtest {

using fake::Answer;
using transfertest::W;

inline const std::string kRawData = transfertest::Dir("d1", "RawData");

struct Rig : transfertest::Rig {
  testsupport::TempDir local;
  explicit Rig(const std::string& cwd = "/Files") : transfertest::Rig(cwd) {}

  // The balance check of project P1 (type 3) answers `data` (a JSON text; "" leaves data out).
  void Balance(const std::string& data = "true") {
    fake::Rule r;
    r.method = "GET";
    r.path = transfer::kBalanceCheckPath;
    r.query = {{"projectId", "P1"}, {"type", "3"}};
    r.answers.push_back(Answer::Json(data.empty() ? R"({"code":0})" : R"({"code":0,"data":)" + data + "}"));
    fp.AddRule(std::move(r));
  }
  void RawDataDir() { Object("/Files/RawData", kRawData); }

  testsupport::RunResult Upload(std::vector<std::string> args, const std::string& format = "json") {
    return Run("upload", std::move(args), format);
  }
  std::vector<fake::LoggedRequest> Sent(const std::string& path) const { return fp.Requests(path); }
};

// A file `name` 23 folders of 13 characters (two of them Chinese) below
// "src": some 300 characters, past what Windows takes without the long form
// of a path.
inline std::string LongRelativePath(const std::string& name) {
  std::string rel = "src";
  for (int i = 10; i < 33; ++i) rel += "/folder-" + std::to_string(i) + "-样本";
  return rel + "/" + name;
}

// The envelope's business code and detail error, for error tables.
inline long Code(const jsonv::Value& env) {
  const jsonv::Value* e = env.get("error");
  return e && e->is_object() ? static_cast<long>(e->get("detail")->get("business_code")->number()) : 0;
}
inline std::string ErrorText(const jsonv::Value& env) {
  const jsonv::Value* d = env.get("data");
  const jsonv::Value* e = d && d->is_object() ? d->get("error") : nullptr;
  return e && e->is_string() ? e->as_string() : "<none>";
}

}  // namespace uploadtest
