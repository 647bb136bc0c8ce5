// Loaded into vorn with LD_PRELOAD by end-to-end tests that must show a name
// is never looked up: every getaddrinfo call for a host name appends the name
// and a line feed to the file that VORN_TEST_LOOKUP_LOG names and fails as
// an unknown name, so no name server is ever asked. Numeric addresses
// (127.0.0.1 of the fakes) are converted as usual.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool Numeric(const char* node) {
  unsigned char buf[sizeof(in6_addr)];
  return inet_pton(AF_INET, node, buf) == 1 || inet_pton(AF_INET6, node, buf) == 1;
}

void Note(const char* node) {
  const char* log = std::getenv("VORN_TEST_LOOKUP_LOG");
  if (log == nullptr) return;
  const int fd = ::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const std::string line = std::string(node) + "\n";
  (void)!::write(fd, line.data(), line.size());
  ::close(fd);
}

}  // namespace

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** res) {
  if (node != nullptr && Numeric(node)) {
    using Real = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getaddrinfo"));
    addrinfo numeric{};
    if (hints != nullptr) numeric = *hints;
    numeric.ai_flags |= AI_NUMERICHOST;
    return real != nullptr ? real(node, service, &numeric, res) : EAI_FAIL;
  }
  Note(node != nullptr ? node : "");
  if (res != nullptr) *res = nullptr;
  return EAI_NONAME;
}
