#include "support/test_certs.h"

#include <cstdlib>
#include <filesystem>

namespace fake {
namespace {

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

bool Run(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0; }

// P-256 keys: made in a few milliseconds, where RSA takes a good part of a second.
constexpr const char* kNewKey = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2";

}  // namespace

bool MakeTestCa(const std::string& dir, TestCa& out, const std::string& name) {
  out.ca_file = dir + "/ca.pem";
  out.cert_file = dir + "/cert.pem";
  out.key_file = dir + "/key.pem";
  const std::string ca_key = dir + "/ca.key";
  return Run(std::string("openssl req -x509 ") + kNewKey + " -subj " + Quoted("/CN=" + name) + " -keyout " +
             Quoted(ca_key) + " -out " + Quoted(out.ca_file)) &&
         Run(std::string("openssl req -x509 ") + kNewKey + " -subj /CN=127.0.0.1 -CA " + Quoted(out.ca_file) +
             " -CAkey " + Quoted(ca_key) +
             " -addext subjectAltName=IP:127.0.0.1,DNS:localhost -addext basicConstraints=critical,CA:FALSE"
             " -keyout " + Quoted(out.key_file) + " -out " + Quoted(out.cert_file));
}

bool MakeHashedCertDir(const std::string& dir, const std::vector<std::string>& ca_files) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return false;
  for (size_t i = 0; i < ca_files.size(); ++i) {
    fs::copy_file(ca_files[i], fs::path(dir) / ("ca" + std::to_string(i) + ".pem"),
                  fs::copy_options::overwrite_existing, ec);
    if (ec) return false;
  }
  return Run("openssl rehash " + Quoted(dir));
}

bool MakeTrustDirs(const std::string& dir, TrustDirs& out) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(dir + "/server", ec);
  fs::create_directories(dir + "/unrelated", ec);
  TestCa unrelated;
  out.trusting = dir + "/trusting";
  out.other = dir + "/other";
  return MakeTestCa(dir + "/server", out.server) && MakeTestCa(dir + "/unrelated", unrelated, "unrelated CA") &&
         MakeHashedCertDir(out.trusting, {out.server.ca_file}) && MakeHashedCertDir(out.other, {unrelated.ca_file});
}

}  // namespace fake
