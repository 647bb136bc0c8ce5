#pragma once
// Certificates for TLS tests and benchmarks, made with the OpenSSL library in
// a folder of the caller's: a test authority, a server certificate it signed,
// and a hashed directory of trusted authorities (what SSL_CERT_DIR names).
// Nothing here reads or changes the machine's own certificate store.
#include <string>
#include <vector>

namespace fake {

struct TestCa {
  std::string ca_file;    // the authority's certificate: what a client must trust
  std::string cert_file;  // the server's certificate for 127.0.0.1 and localhost
  std::string key_file;   // its key (cert_file and key_file go to Options::Tls)
};

// Writes `dir`/ca.pem, ca.key, cert.pem and key.pem; `name` tells two
// authorities apart. False on failure.
bool MakeTestCa(const std::string& dir, TestCa& out, const std::string& name = "vorn test CA");

// Makes `dir` (when missing), copies each certificate file into it and names
// it by its subject hash as `openssl rehash` would. False on failure.
bool MakeHashedCertDir(const std::string& dir, const std::vector<std::string>& ca_files);

// A TLS fake server's certificate, a hashed directory that trusts its
// authority, and one that holds only another authority (hashed names present,
// so a client uses that directory and must refuse the server).
struct TrustDirs {
  TestCa server;
  std::string trusting;
  std::string other;
};
bool MakeTrustDirs(const std::string& dir, TrustDirs& out);

// Writes a self-signed certificate for 127.0.0.1 and localhost and its key
// into `dir` (cert.pem, key.pem); false on failure.
bool MakeSelfSignedCert(const std::string& dir, std::string& cert_file, std::string& key_file);

}  // namespace fake
