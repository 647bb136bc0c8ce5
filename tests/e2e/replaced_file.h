#pragma once
// What the cases of a local file that a command replaces share: the
// writers' common face, the web download as one of them, the earlier file
// and what a write may leave behind.
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data_download_rig.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"
#include "support/vorn_process.h"

namespace replaced {

namespace fs = std::filesystem;

inline constexpr const char* kEarlier = "the earlier file, longer than nothing\n";
// More than the web download gathers before its first write.
inline constexpr int64_t kBytes = 300000;

// One of the writers, with the fake it talks to and the configuration of a
// signed-in user.
class Writer {
 public:
  virtual ~Writer() = default;
  virtual const testsupport::VornEnv& Env() const = 0;
  // The command that writes `target`; its answers come whole, or break off
  // half way when `broken`.
  virtual std::vector<std::string> Command(const fs::path& target, bool broken) = 0;
  virtual std::string NewContent() const = 0;
  // What the run reported as failed; empty when the file was written.
  virtual std::string Failure(const testsupport::RunResult& r) const = 0;
  // How the writer words `refusal`, the staged file's own.
  virtual std::string Refused(const std::string& refusal) const = 0;
  // Whether the file's bytes were asked for.
  virtual bool Asked() const = 0;
};

class WebDownload : public Writer {
 public:
  // A file of `bytes` bytes.
  explicit WebDownload(int64_t bytes = kBytes) : rig_(fake::Options::Raw()), bytes_(bytes) {}
  const testsupport::VornEnv& Env() const override { return rig_.env; }
  testsupport::VornEnv& MutableEnv() { return rig_.env; }
  std::vector<std::string> Command(const fs::path& target, bool broken) override {
    rig_.File("/Files/a.bin", "f1", "a.bin", bytes_);
    rig_.Serve("f1", broken ? fake::Answer::Generated(bytes_, bytes_ / 2) : fake::Answer::Generated(bytes_));
    return Download(target);
  }
  // The command, its answer held half way until `hold` has run.
  std::vector<std::string> Held(const fs::path& target, std::function<void()> hold) {
    rig_.File("/Files/a.bin", "f1", "a.bin", bytes_);
    fake::Answer held = fake::Answer::Generated(bytes_);
    held.hold_at = bytes_ / 2;
    held.hold = std::move(hold);
    rig_.Serve("f1", std::move(held));
    return Download(target);
  }
  std::string NewContent() const override { return fake::PatternText(0, static_cast<size_t>(bytes_)); }
  std::string Failure(const testsupport::RunResult& r) const override {
    const jsonv::Value env = dltest::Json(r.out);
    const jsonv::Value* files = env.get("data") != nullptr ? env.get("data")->get("files") : nullptr;
    if (r.exit_code != 0 || files == nullptr || files->as_array().size() != 1) return "no result: " + r.out + r.err;
    const jsonv::Value& file = files->as_array()[0];
    if (file.get("status")->as_string() == "success") return "";
    return file.get("message")->as_string();
  }
  std::string Refused(const std::string& refusal) const override { return refusal; }
  bool Asked() const override { return rig_.Downloads() > 0; }

 private:
  static std::vector<std::string> Download(const fs::path& target) {
    return {"data", "download", "-T", "web", "-t", target.parent_path().string(), "-p", "/Files/a.bin",
            "--output", "json"};
  }

  dltest::Rig rig_;
  int64_t bytes_;
};

// The earlier file `out/a.bin` in `root`, of the owner, group and mode
// given: the target's path.
inline fs::path EarlierFileIn(const testsupport::TempDir& root, uid_t uid, gid_t gid, unsigned mode) {
  const fs::path target = root.path() / "out" / "a.bin";
  fs::create_directory(target.parent_path());
  std::ofstream(target, std::ios::binary) << kEarlier;
  EXPECT_EQ(::chown(target.c_str(), uid, gid), 0);
  EXPECT_EQ(::chmod(target.c_str(), mode), 0);
  return target;
}

// Every name below `dir` that a staged file would carry.
inline std::vector<std::string> TemporaryFilesUnder(const fs::path& dir) {
  std::vector<std::string> found;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->path().filename().string().find(".vorn-") != std::string::npos) found.push_back(it->path().string());
  }
  return found;
}

// The access list the file at `p` carries, as its attribute holds it.
inline std::string AccessListAt(const fs::path& p) {
  char buf[256];
  const ssize_t n = ::getxattr(p.c_str(), "system.posix_acl_access", buf, sizeof buf);
  return n < 0 ? std::string() : std::string(buf, static_cast<size_t>(n));
}

// The names in `dir`.
inline std::vector<std::string> NamesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names;
}

}  // namespace replaced
