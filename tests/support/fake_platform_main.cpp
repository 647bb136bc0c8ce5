// The fake platform as a program of its own, for benchmarks:
//   fake_platform --rules rules.json [--port N]
// prints the port it listens on (127.0.0.1) and serves until it is ended.
#include <csignal>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "support/fake_platform.h"

int main(int argc, char** argv) {
  std::string rules_file;
  int port = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rules") == 0 && i + 1 < argc) {
      rules_file = argv[++i];
    } else if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
      port = std::atoi(argv[++i]);
    } else {
      std::cerr << "usage: fake_platform --rules rules.json [--port N]\n";
      return 2;
    }
  }
  std::vector<fake::Rule> rules;
  if (!rules_file.empty()) {
    std::ifstream in(rules_file, std::ios::binary);
    if (!in) {
      std::cerr << "cannot read " << rules_file << "\n";
      return 1;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    auto parsed = fake::ParseRules(ss.str());
    if (!parsed) {
      std::cerr << parsed.error() << "\n";
      return 1;
    }
    rules = std::move(*parsed);
  }
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  fake::Options opts;
  opts.port = port;
  opts.keep_alive = true;
  fake::FakePlatform fp(opts);
  if (fp.port() <= 0) {
    std::cerr << "cannot listen on port " << port << "\n";
    return 1;
  }
  for (auto& r : rules) fp.AddRule(std::move(r));
  std::cout << fp.port() << std::endl;
  int sig = 0;
  sigwait(&set, &sig);
  return 0;
}
