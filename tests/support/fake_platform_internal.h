#pragma once
// Pieces shared by the two servers of the fake platform.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/fake_platform.h"

namespace fake {

struct FakePlatform::State {
  struct Entry {
    Rule rule;
    size_t used = 0;  // requests it answered
  };

  mutable std::mutex mu;
  std::vector<Entry> rules;
  std::vector<LoggedRequest> log;
  std::vector<LoggedRequest> unmatched;
  bool every_rule_used = false;
  std::vector<std::string> earlier;  // the problems of the rules and requests Reset dropped
  int64_t form_hook_bytes = 0;
  std::function<void()> form_hook;  // run once (OnFormBytes)

  // The hook of OnFormBytes when a form's file parts have now brought in
  // `file_bytes` bytes and it is due; it is then taken, never run twice.
  std::function<void()> TakeFormHook(int64_t file_bytes);

  // Logs the request and takes its answer from the last rule that matches.
  Answer Handle(LoggedRequest req);
  // FakePlatform::Problems, the lock held.
  std::vector<std::string> Problems() const;
  // "GET /x" with its query, if any.
  static std::string Describe(const std::string& method, const std::string& path, const std::string& query);
};

struct FakePlatform::Server {
  virtual ~Server() = default;
  virtual int port() const = 0;
};

std::unique_ptr<FakePlatform::Server> StartHttplibServer(std::shared_ptr<FakePlatform::State> state, const Options& opts);
std::unique_ptr<FakePlatform::Server> StartRawServer(std::shared_ptr<FakePlatform::State> state, const Options& opts);

const char* ReasonPhrase(int status);

}  // namespace fake
