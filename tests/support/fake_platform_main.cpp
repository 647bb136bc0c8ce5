// The fake platform as a program of its own, for benchmarks:
//   fake_platform --rules rules.json [--port N] [--log FILE] [--tls DIR]
// prints the port it listens on (127.0.0.1) and serves until it is ended;
// with --log it then writes each request it saw to FILE, one JSON per line
// (a form as its parts: name, file name, type, size and SHA-256).
// Requests no rule matched are listed on standard error when it ends.
// With --tls it serves HTTPS with a certificate signed by a test authority it
// makes in DIR (DIR/ca.pem is the one to trust).
#include <csignal>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "jsonv/json.h"
#include "support/fake_platform.h"
#include "support/test_certs.h"

int main(int argc, char** argv) {
  std::string rules_file;
  int port = 0;
  std::string log_file;
  std::string tls_dir;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rules") == 0 && i + 1 < argc) {
      rules_file = argv[++i];
    } else if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
      port = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--log") == 0 && i + 1 < argc) {
      log_file = argv[++i];
    } else if (std::strcmp(argv[i], "--tls") == 0 && i + 1 < argc) {
      tls_dir = argv[++i];
    } else {
      std::cerr << "usage: fake_platform --rules rules.json [--port N] [--log FILE] [--tls DIR]\n";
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
  if (!tls_dir.empty()) {
    fake::TestCa ca;
    if (!fake::MakeTestCa(tls_dir, ca)) {
      std::cerr << "cannot make test certificates in " << tls_dir << "\n";
      return 1;
    }
    opts = fake::Options::Tls(ca.cert_file, ca.key_file);
  }
  opts.port = port;
  opts.keep_alive = true;
  opts.strict = false;
  fake::FakePlatform fp(opts);
  if (fp.port() <= 0) {
    std::cerr << "cannot listen on port " << port << "\n";
    return 1;
  }
  for (auto& r : rules) fp.AddRule(std::move(r));
  std::cout << fp.port() << std::endl;
  int sig = 0;
  sigwait(&set, &sig);
  for (const auto& problem : fp.Problems()) std::cerr << "fake_platform: " << problem << "\n";
  if (!log_file.empty()) {
    std::ofstream out(log_file, std::ios::binary | std::ios::trunc);
    for (const auto& r : fp.Requests()) {
      jsonv::Object line = jsonv::Object::Record();
      line.set("method", r.method);
      line.set("path", r.path);
      line.set("query", r.raw_query);
      line.set("body", r.body);
      line.set("chunked", r.chunked);
      jsonv::Array parts;
      for (const auto& part : r.parts) {
        jsonv::Object p = jsonv::Object::Record();
        p.set("name", part.name);
        p.set("filename", part.filename);
        p.set("content_type", part.content_type);
        p.set("size", jsonv::Value(static_cast<long long>(part.size)));
        p.set("sha256", part.sha256);
        parts.emplace_back(std::move(p));
      }
      line.set("parts", jsonv::Value(std::move(parts)));
      out << jsonv::Write(jsonv::Value(std::move(line))) << "\n";
    }
  }
  return 0;
}
