#pragma once
// The object-store client against the fake store: a temporary folder for the
// files and checkpoints, a client whose waits are only recorded, and its
// debug lines.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "support/fake_object_store.h"
#include "transfer/object_store.h"
#include "transfer/tos_sign.h"

namespace transfer_test {

// Bytes that differ from part to part, so a part sent twice or out of order
// changes the object.
inline std::string Pattern(size_t size, uint32_t seed = 1) {
  std::string out(size, '\0');
  uint32_t x = seed;
  for (size_t i = 0; i < size; ++i) {
    x = x * 1664525u + 1013904223u;
    out[i] = static_cast<char>(x >> 24);
  }
  return out;
}

class StoreRig : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vorn-tos-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Writes `data` to a file in the folder; returns its path.
  std::string WriteFile(const std::string& name, const std::string& data) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << data;
    return path;
  }

  transfer::StoreOptions Options(const fake::FakeObjectStore& store) {
    transfer::StoreOptions o;
    o.endpoint = store.Endpoint();
    o.region = store.options().region;
    o.credentials = {store.options().access_key_id, store.options().secret_access_key,
                     store.options().security_token};
    o.max_retries = 3;
    o.sleeper = [this](std::chrono::milliseconds d) {
      std::lock_guard lock(mu_);
      waits_.push_back(d);
    };
    o.debug = [this](std::string_view line) {
      std::lock_guard lock(mu_);
      debug_.emplace_back(line);
    };
    return o;
  }

  std::unique_ptr<transfer::ObjectStore> Client(const transfer::StoreOptions& o) {
    auto made = transfer::NewTosClient(o);
    EXPECT_TRUE(made.has_value()) << (made ? "" : made.error());
    return made ? std::move(*made) : nullptr;
  }
  std::unique_ptr<transfer::ObjectStore> Client(const fake::FakeObjectStore& store) { return Client(Options(store)); }

  std::string CheckpointDir() const { return dir_ + "/checkpoints"; }

  // The checkpoint files in CheckpointDir().
  std::vector<std::string> Checkpoints() const {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(CheckpointDir(), ec)) out.push_back(e.path().string());
    return out;
  }

  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static unsigned Mode(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }

  std::string dir_;
  std::mutex mu_;
  std::vector<std::chrono::milliseconds> waits_;
  std::vector<std::string> debug_;
};

}  // namespace transfer_test
