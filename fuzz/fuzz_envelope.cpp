// The platform's answer envelope: decoding, the message chosen for the user
// and the error row its code maps to.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "client/response.h"
#include "codes/cli_error.h"

// Byte 0 picks the status, byte 1 the module, and the rest is the body. Most calls only have to
// return without crashing; the aborts check what must hold.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int status = data[0] * 3;  // 0..765 covers every HTTP status class
  const uint8_t module_pick = data[1];
  std::string body(reinterpret_cast<const char*>(data + 2), size - 2);

  client::Response r;
  r.Status = status;
  r.RawBody = body;
  auto ok = client::DecodeEnvelope(body, r);
  if (!ok) {
    if (ok.error().empty()) abort();
    return 0;
  }
  static const char* const kModules[] = {"", "data", "project", "workflow", "user", "region", "nonsense"};
  // The remainder keeps any byte in range: 9 % 7 picks "project".
  const char* module = kModules[module_pick % (sizeof(kModules) / sizeof(kModules[0]))];
  const std::string zh = client::ResolveMessage(r, "zh");
  const std::string en = client::ResolveMessage(r, "en");
  (void)zh;
  (void)en;
  // Clamps before narrowing, so a code of 3,000,000,000 becomes 2,147,483,647 rather than wrapping
  // to a negative one.
  int code = r.Code > std::numeric_limits<int>::max()   ? std::numeric_limits<int>::max()
             : r.Code < std::numeric_limits<int>::min() ? std::numeric_limits<int>::min()
                                                        : static_cast<int>(r.Code);
  codes::Entry api = codes::MapAPI(code, module);
  codes::Entry http = codes::MapHTTP(status);
  (void)api;
  (void)http;
  jsonv::Value v;
  // Once an envelope has decoded, its data must also unmarshal into a generic value.
  if (auto d = r.UnmarshalData(v); !d) abort();
  return 0;
}
