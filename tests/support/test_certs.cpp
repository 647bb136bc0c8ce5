/*
 * Builds throwaway X.509 certificates and P-256 keys in memory and writes them as PEM files into a
 * folder the caller names. Certificates go through NewCert, which fills in the fields, adds the
 * extensions and signs last; the PEM writers then store them beside their keys. MakeTrustDirs
 * chains the other steps: it has two separate authorities made first, because the hashed
 * directories are filled by reading those authorities' files back. A failure does not remove files
 * already written.
 */
#include "support/test_certs.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace fake {
namespace {

// Made in-process with the library rather than the openssl program, which a
// Windows test run does not have.
using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;

// A P-256 key: made in a few milliseconds, where RSA takes a good part of a
// second.
Key NewKey() { return Key(EVP_EC_gen("P-256"), EVP_PKEY_free); }

// OpenSSL parses `value` in its configuration syntax, such as "critical,CA:TRUE". The context
// carries both certificates because some values are worked out from them: "hash" from the
// subject's public key, "keyid" from the issuer's key identifier.
bool AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (ext == nullptr) return false;
  const bool ok = X509_add_ext(cert, ext, -1) == 1;
  // X509_add_ext stores a copy, so this one is freed whether or not it was added.
  X509_EXTENSION_free(ext);
  return ok;
}

struct Signer {
  X509* cert;      // null for a self-signed certificate
  EVP_PKEY* key;
};

// A certificate for `key` named `common_name`, valid from now for two days,
// signed by `signer` (or by itself), with the extensions given as
// (nid, value) pairs.
Cert NewCert(EVP_PKEY* key, const std::string& common_name, Signer signer,
             std::initializer_list<std::pair<int, const char*>> extensions) {
  Cert cert(X509_new(), X509_free);
  if (!cert) return cert;
  // Counts on across the process, so successive certificates from one issuer differ in serial
  // number.
  static long serial = 1;
  // Versions are encoded from zero: 2 means v3, the version that may carry extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++);
  // Backdated by a minute, so that a clock slightly behind does not find the certificate not yet
  // valid.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 2L * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(common_name.c_str()),
                             -1, -1, 0);
  // A self-signed certificate is its own issuer, so its subject must be filled in before it is
  // copied as the issuer name.
  X509* issuer = signer.cert != nullptr ? signer.cert : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(issuer));
  for (const auto& [nid, value] : extensions) {
    if (!AddExtension(cert.get(), issuer, nid, value)) return Cert(nullptr, X509_free);
  }
  // The signature covers the fields and extensions above, so it comes last. X509_sign returns the
  // signature's length, hence the test for zero or less.
  if (X509_sign(cert.get(), signer.key != nullptr ? signer.key : key, EVP_sha256()) <= 0) {
    return Cert(nullptr, X509_free);
  }
  return cert;
}

bool WritePem(const std::string& path, const auto& write) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = write(f) == 1;
  // Closing comes first in the test so that it happens even after a failed write; its result
  // counts because buffered bytes may fail only there.
  return std::fclose(f) == 0 && ok;
}

bool WriteCert(const std::string& path, X509* cert) {
  return WritePem(path, [cert](FILE* f) { return PEM_write_X509(f, cert); });
}

bool WriteKey(const std::string& path, EVP_PKEY* key) {
  return WritePem(path, [key](FILE* f) {
    // With no cipher given the key is stored unencrypted, so reading it back needs no passphrase.
    return PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
  });
}

// The address has an IP entry because TLS clients check a numeric host against those, not against
// DNS names.
constexpr const char* kServerNames = "IP:127.0.0.1,DNS:localhost";

}  // namespace

bool MakeTestCa(const std::string& dir, TestCa& out, const std::string& name) {
  out.ca_file = dir + "/ca.pem";
  out.cert_file = dir + "/cert.pem";
  out.key_file = dir + "/key.pem";
  Key ca_key = NewKey();
  Key server_key = NewKey();
  if (!ca_key || !server_key) return false;
  Cert ca = NewCert(ca_key.get(), name, {nullptr, nullptr},
                    {{NID_basic_constraints, "critical,CA:TRUE"}, {NID_key_usage, "critical,keyCertSign,cRLSign"},
                     {NID_subject_key_identifier, "hash"}});
  if (!ca) return false;
  // "keyid" takes the authority's subject key identifier, so `ca` must already carry that
  // extension.
  Cert server = NewCert(server_key.get(), "127.0.0.1", {ca.get(), ca_key.get()},
                        {{NID_subject_alt_name, kServerNames},
                         {NID_basic_constraints, "critical,CA:FALSE"},
                         {NID_authority_key_identifier, "keyid"}});
  return server && WriteCert(out.ca_file, ca.get()) && WriteKey(dir + "/ca.key", ca_key.get()) &&
         WriteCert(out.cert_file, server.get()) && WriteKey(out.key_file, server_key.get());
}

bool MakeSelfSignedCert(const std::string& dir, std::string& cert_file, std::string& key_file) {
  cert_file = dir + "/cert.pem";
  key_file = dir + "/key.pem";
  Key key = NewKey();
  if (!key) return false;
  Cert cert = NewCert(key.get(), "127.0.0.1", {nullptr, nullptr}, {{NID_subject_alt_name, kServerNames}});
  return cert && WriteCert(cert_file, cert.get()) && WriteKey(key_file, key.get());
}

bool MakeHashedCertDir(const std::string& dir, const std::vector<std::string>& ca_files) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return false;
  for (const std::string& file : ca_files) {
    FILE* f = std::fopen(file.c_str(), "rb");
    if (f == nullptr) return false;
    Cert cert(PEM_read_X509(f, nullptr, nullptr, nullptr), X509_free);
    std::fclose(f);
    if (!cert) return false;
    // The name a hashed directory look-up tries: the subject hash in hex and
    // the first free ".N".
    char hash[16];
    // Padded to eight digits: a hash of 0x1a2b3c gives "001a2b3c".
    std::snprintf(hash, sizeof hash, "%08lx", X509_subject_name_hash(cert.get()));
    // Counting goes on from what the directory already holds: two certificates with the same
    // subject become ".0" and ".1", and the same file given again adds another copy.
    int n = 0;
    while (fs::exists(fs::path(dir) / (std::string(hash) + "." + std::to_string(n)))) ++n;
    fs::copy_file(file, fs::path(dir) / (std::string(hash) + "." + std::to_string(n)), ec);
    if (ec) return false;
  }
  return true;
}

bool MakeTrustDirs(const std::string& dir, TrustDirs& out) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // MakeTestCa opens its files without making the folder, and its file names are fixed, so each
  // authority needs an existing folder of its own.
  fs::create_directories(dir + "/server", ec);
  fs::create_directories(dir + "/unrelated", ec);
  TestCa unrelated;
  out.trusting = dir + "/trusting";
  out.other = dir + "/other";
  return MakeTestCa(dir + "/server", out.server) && MakeTestCa(dir + "/unrelated", unrelated, "unrelated CA") &&
         MakeHashedCertDir(out.trusting, {out.server.ca_file}) && MakeHashedCertDir(out.other, {unrelated.ca_file});
}

}  // namespace fake
