// What users and scripts see of the command tree, kept byte for byte: the
// --help text, the --schema and --describe documents of every command, and
// the error output of a table of failing runs in each output format. A change
// to any of it shows here as a difference against tests/golden/frozen_output.txt.
//
// After an intended change, rewrite the file with
//   VORN_UPDATE_GOLDEN=1 ./tests/e2e_tests --gtest_filter='FrozenOutput.*'
// and review the difference before committing it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/fake_platform.h"
#include "support/session_fixture.h"
#include "support/vorn_process.h"

namespace {

using testsupport::VornEnv;

std::string GoldenPath() { return testsupport::TestsDir() + "/golden/frozen_output.txt"; }

// The command names listed under "Available Commands:" in a help text.
std::vector<std::string> Subcommands(const std::string& help) {
  std::vector<std::string> names;
  std::istringstream in(help);
  std::string line;
  bool listing = false;
  while (std::getline(in, line)) {
    if (line == "Available Commands:") {
      listing = true;
      continue;
    }
    if (!listing) continue;
    if (line.empty()) break;
    std::istringstream words(line);
    std::string name;
    words >> name;
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

// Every command path below the root, found by walking the help texts; the
// help run of each path is kept for the document.
using HelpRuns = std::map<std::vector<std::string>, testsupport::RunResult>;

void Walk(const VornEnv& env, const std::vector<std::string>& path, std::vector<std::vector<std::string>>& out,
          HelpRuns& helps) {
  std::vector<std::string> args = path;
  args.push_back("--help");
  auto r = env.Run(args);
  out.push_back(path);
  helps[path] = r;
  for (const std::string& name : Subcommands(r.out)) {
    if (path.empty() && name == "help") {
      out.push_back({"help"});
      continue;
    }
    std::vector<std::string> child = path;
    child.push_back(name);
    Walk(env, child, out, helps);
  }
}

// The runs are independent (each failing run has its own home), so they go
// several at a time: a sanitized build takes long enough per run that the
// document would otherwise take many minutes. Results keep their order.
struct Job {
  std::vector<std::string> args;
  std::function<testsupport::RunResult()> run;
};

std::vector<testsupport::RunResult> RunAll(const std::vector<Job>& jobs) {
  std::vector<testsupport::RunResult> results(jobs.size());
  std::atomic<size_t> next{0};
  const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
  std::vector<std::thread> pool;
  for (unsigned w = 0; w < workers; ++w) {
    pool.emplace_back([&] {
      for (size_t i = next++; i < jobs.size(); i = next++) results[i] = jobs[i].run();
    });
  }
  for (auto& t : pool) t.join();
  return results;
}

// Envelopes carry a fresh request id and a duration in every run.
std::string Normalize(const std::string& text) {
  static const std::regex request_id("req-[0-9A-HJKMNP-TV-Z]{26}");
  static const std::regex duration("\"duration_ms\": ?[0-9]+");
  static const std::regex port("127\\.0\\.0\\.1:[0-9]+");
  std::string s = std::regex_replace(text, request_id, "req-<ULID>");
  s = std::regex_replace(s, duration, "\"duration_ms\": <N>");
  return std::regex_replace(s, port, "127.0.0.1:<PORT>");
}

std::string Join(const std::vector<std::string>& args) {
  std::string s;
  for (const auto& a : args) {
    if (!s.empty()) s += ' ';
    s += a;
  }
  return s;
}

void Record(std::ostringstream& doc, const std::vector<std::string>& args, const testsupport::RunResult& r) {
  doc << "=== vorn " << Join(args) << "\n";
  doc << "--- exit " << r.exit_code << "\n";
  doc << "--- stdout\n" << Normalize(r.out) << "\n";
  doc << "--- stderr\n" << Normalize(r.err) << "\n";
}

std::string Capture() {
  std::ostringstream doc;
  std::vector<Job> jobs;

  // Help, schema and description of every command, without a configuration.
  VornEnv env;
  std::vector<std::vector<std::string>> paths;
  HelpRuns helps;
  Walk(env, {}, paths, helps);
  for (const auto& path : paths) {
    std::vector<std::string> help = path;
    help.push_back("--help");
    if (auto known = helps.find(path); known != helps.end()) {
      jobs.push_back({help, [r = known->second] { return r; }});
    } else {
      jobs.push_back({help, [&env, help] { return env.Run(help); }});
    }
    if (path.empty() || path.front() == "help" || path.front() == "completion") continue;
    for (const char* flag : {"--schema", "--describe"}) {
      std::vector<std::string> args = path;
      args.push_back(flag);
      jobs.push_back({args, [&env, args] { return env.Run(args); }});
    }
  }

  // Failing runs, each in the three output formats, against a platform that
  // refuses or fails every call it gets.
  fake::FakePlatform fp;
  fp.On("", "/api/data/file/meta/query", fake::Answer::Code(10201, "无权限"));
  fp.On("", "/api/project/vornProject/userPageProjects", fake::Answer::Text("<html>down</html>", 502));
  fp.On("", "/api/data/file/removeDirectory", fake::Answer::Code(10201, "无权限"));
  fp.On("", "/api/system/vornDict/misc/listByParentCode", fake::Answer::Code(70099, "dict down"));
  fp.On("", "/api/billing/vornBilling/listByUser", fake::Answer::Json("{\"code\":0,\"data\":[1]}"));
  const std::vector<std::vector<std::string>> failing = {
      {"nope"},
      {"project", "ls"},
      {"data", "cd"},
      {"data", "ls", "a", "b"},
      {"data", "ls", "-t", "-s"},
      {"data", "ls", "/Files/x"},
      {"data", "find"},
      {"data", "info"},
      {"data", "rm", "/Files/x", "--json", "{bad"},
      {"config", "get", "no_such_key"},
      {"config", "set", "lang", "fr"},
      {"config", "language", "fr"},
      {"history", "get", "nope"},
      {"project", "switch"},
      {"project", "create", "--name", "x"},
      {"region", "switch", "Nowhere"},
      {"table", "info"},
      {"billing", "ls"},
  };
  const std::string base_url = fp.BaseURL();
  for (const char* lang : {"en", "zh"}) {
    for (const char* format : {"table", "json", "ndjson"}) {
      for (const auto& run : failing) {
        std::vector<std::string> args = run;
        args.push_back("--output");
        args.push_back(format);
        jobs.push_back({args, [args, base_url, lang = std::string(lang)] {
                          VornEnv session;
                          testsupport::SessionOptions o;
                          o.base_url = base_url;
                          o.extra = "lang: " + lang + "\ncurrent_region: bj\ncurrent_project: P1\n";
                          session.WriteConfig(testsupport::SessionConfig(o));
                          return session.Run(args);
                        }});
      }
      std::vector<std::string> args = {"project", "ls", "--output", format};
      jobs.push_back({args, [args] { return VornEnv().Run(args); }});
      args = {"data", "pwd", "--output", format};
      jobs.push_back({args, [args] {
                        VornEnv broken;
                        broken.WriteConfig("lang: [unclosed\n");
                        return broken.Run(args);
                      }});
    }
  }
  const auto results = RunAll(jobs);
  for (size_t i = 0; i < jobs.size(); ++i) Record(doc, jobs[i].args, results[i]);
  std::set<std::string> asked;
  for (const auto& req : fp.Requests()) asked.insert(req.method + " " + req.path);
  doc << "=== requests the platform got\n";
  for (const auto& a : asked) doc << a << "\n";
  return doc.str();
}

TEST(FrozenOutput, HelpSchemasAndErrorsAreUnchanged) {
  const std::string now = Capture();
  if (const char* update = std::getenv("VORN_UPDATE_GOLDEN"); update != nullptr && *update != '\0') {
    std::ofstream(GoldenPath(), std::ios::binary) << now;
    GTEST_SKIP() << "rewrote " << GoldenPath();
  }
  const std::string golden = testsupport::ReadFile(GoldenPath());
  ASSERT_FALSE(golden.empty()) << "missing " << GoldenPath();
  if (now == golden) return;
  // Point at the first differing block rather than printing both documents.
  size_t at = 0;
  while (at < now.size() && at < golden.size() && now[at] == golden[at]) ++at;
  size_t block = golden.rfind("=== ", at);
  if (block == std::string::npos) block = 0;
  ADD_FAILURE() << "output differs from " << GoldenPath() << " in the block starting:\n"
                << golden.substr(block, std::min<size_t>(1500, golden.size() - block)) << "\n--- now:\n"
                << now.substr(std::min(block, now.size()), 1500);
}

}  // namespace
