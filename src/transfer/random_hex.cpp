/*
 * Fills a buffer with random bytes and spells it in hex; zero skips the draw.
 */
#include "transfer/random_hex.h"

#include "platform/random.h"
#include "transfer/tos_sign.h"

namespace transfer {

std::string RandomHex(size_t n) {
  std::string raw(n, '\0');
  if (n > 0) platform::RandomBytes(reinterpret_cast<unsigned char*>(raw.data()), n);
  return tos::HexLower(raw);
}

}  // namespace transfer
