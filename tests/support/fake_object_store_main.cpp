// The fake object store as a program of its own, for benchmarks:
//   fake_object_store [--port N] [--no-signature-check] [--keep-data]
//                     [--access-key-id A] [--secret S] [--token T] [--region R]
//                     [--log FILE]
// prints the port it listens on (127.0.0.1) and serves until it is ended;
// with --log it then writes each request it saw to FILE, one JSON per line.
#include <csignal>
#include <cstring>
#include <fstream>
#include <iostream>

#include <nlohmann/json.hpp>

#include "support/fake_object_store.h"

int main(int argc, char** argv) {
  fake::ObjectStoreOptions opts;
  opts.keep_data = false;
  std::string log_file;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--port" && has_value) {
      opts.port = std::atoi(argv[++i]);
    } else if (arg == "--no-signature-check") {
      opts.check_signature = false;
    } else if (arg == "--keep-data") {
      opts.keep_data = true;
    } else if (arg == "--access-key-id" && has_value) {
      opts.access_key_id = argv[++i];
    } else if (arg == "--secret" && has_value) {
      opts.secret_access_key = argv[++i];
    } else if (arg == "--token" && has_value) {
      opts.security_token = argv[++i];
    } else if (arg == "--region" && has_value) {
      opts.region = argv[++i];
    } else if (arg == "--log" && has_value) {
      log_file = argv[++i];
    } else {
      std::cerr << "usage: fake_object_store [--port N] [--no-signature-check] [--keep-data] [--access-key-id A]"
                   " [--secret S] [--token T] [--region R] [--log FILE]\n";
      return 2;
    }
  }
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  fake::FakeObjectStore store(opts);
  if (store.port() <= 0) {
    std::cerr << "cannot listen on port " << opts.port << "\n";
    return 1;
  }
  std::cout << store.port() << std::endl;
  int sig = 0;
  sigwait(&set, &sig);
  if (!log_file.empty()) {
    std::ofstream out(log_file, std::ios::binary | std::ios::trunc);
    for (const auto& r : store.Requests()) {
      nlohmann::json line = {{"op", fake::StoreOpName(r.op)}, {"method", r.method},       {"path", r.path},
                             {"query", r.query},                {"status", r.status},      {"body_size", r.body_size},
                             {"body_sha256", r.body_sha256},    {"authorization", r.Header("Authorization")}};
      out << line.dump() << "\n";
    }
  }
  return 0;
}
