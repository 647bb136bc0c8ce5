/*
 * Checks how certificate directories are recognised, from a single file name up to a whole
 * directory list and the default taken from the environment. The tests build on each other in that
 * order: a list holds hashed certificates when at least one of its directories contains a file
 * whose name passes the name check. The last test changes SSL_CERT_DIR for the whole process and
 * puts it back at its end.
 */
#include "platform/cert_dir.h"

#include <gtest/gtest.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "support/vorn_process.h"

namespace {

namespace fs = std::filesystem;

TEST(CertDir, HashedNames) {
  // A hashed name is eight lower-case hex digits, a dot and one or more decimal digits, with
  // nothing after them.
  struct Case {
    const char* name;
    bool hashed;
  } cases[] = {
      {"5ed36f99.0", true},   {"002c0b4f.1", true},  {"5ed36f99.12", true},
      {"5ED36F99.0", false},  // OpenSSL looks up lower-case names only
      {"5ed36f9.0", false},   {"5ed36f990.0", false}, {"5ed36f99.", false}, {"5ed36f99.r0", false},  // a CRL
      {"5ed36f99.0.pem", false}, {"5ed36f9g.0", false}, {"ca-certificates.crt", false}, {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::IsHashedCertName(c.name), c.hashed) << c.name;
}

TEST(CertDir, DirectoriesHoldingHashedNames) {
  testsupport::TempDir tmp;
  const fs::path root = tmp.path();
  auto make = [&](const std::string& dir, std::initializer_list<const char*> files) {
    fs::create_directories(root / dir);
    for (const char* f : files) std::ofstream(root / dir / f) << "x";
    return (root / dir).string();
  };
  // One hashed name is enough, whatever lies beside it; the CRL name in the next folder does not
  // count.
  const std::string hashed = make("hashed", {"README", "5ed36f99.0"});
  const std::string plain = make("plain", {"ca.pem", "5ed36f99.r0", "ca-bundle.crt"});
  const std::string empty = make("empty", {});
  const std::string missing = (root / "missing").string();
#ifdef _WIN32
  const std::string sep = ";";  // a list of directories is ";"-separated there
#else
  const std::string sep = ":";
#endif
  // Missing, empty and unnamed entries are passed over without ending the search, so a hit in the
  // last place still counts.
  struct Case {
    std::string dirs;
    bool holds;
  } cases[] = {
      {hashed, true},
      {plain, false},
      {empty, false},
      {missing, false},
      {"", false},
      {plain + sep + missing + sep + hashed, true},
      {plain + sep + empty, false},
      {sep + hashed + sep, true},
      {hashed + "/5ed36f99.0", false},  // a file, not a directory
  };
  for (const auto& c : cases) EXPECT_EQ(platform::HoldsHashedCerts(c.dirs), c.holds) << c.dirs;
}

TEST(CertDir, DefaultDirectoryHonoursSslCertDir) {
  const char* saved = std::getenv("SSL_CERT_DIR");
  // Copied before the first setenv, which may invalidate the pointer getenv returned.
  std::optional<std::string> keep = saved ? std::optional<std::string>(saved) : std::nullopt;
  setenv("SSL_CERT_DIR", "/some/where:/else", 1);
  EXPECT_EQ(platform::DefaultCertDir(), "/some/where:/else");
#ifndef _WIN32  // there a variable set to "" is no variable
  setenv("SSL_CERT_DIR", "", 1);  // set but empty: OpenSSL then reads no directory
  EXPECT_EQ(platform::DefaultCertDir(), "");
#endif
  unsetenv("SSL_CERT_DIR");
  EXPECT_EQ(platform::DefaultCertDir(), X509_get_default_cert_dir());
  // If the variable was not set at the start, the unsetenv above has already restored that state.
  if (keep) setenv("SSL_CERT_DIR", keep->c_str(), 1);
}

}  // namespace
