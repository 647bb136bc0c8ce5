#include "platform/keyed_hash.h"

#include <cstring>

#include "platform/random.h"

namespace platform {
namespace {

// SipHash written out here: OpenSSL's EVP_MAC needs a context set up per
// call, which costs more than hashing a short name, and these hashes run once
// per member of every object of an answer.
struct Key {
  uint64_t k0;
  uint64_t k1;
};

const Key& ProcessKey() {
  static const Key key = [] {
    unsigned char b[16];
    RandomBytes(b, sizeof b);
    Key k{};
    std::memcpy(&k.k0, b, 8);
    std::memcpy(&k.k1, b + 8, 8);
    return k;
  }();
  return key;
}

inline uint64_t Rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct State {
  uint64_t v0, v1, v2, v3;
  void Round() {
    v0 += v1; v1 = Rotl(v1, 13); v1 ^= v0; v0 = Rotl(v0, 32);
    v2 += v3; v3 = Rotl(v3, 16); v3 ^= v2;
    v0 += v3; v3 = Rotl(v3, 21); v3 ^= v0;
    v2 += v1; v1 = Rotl(v1, 17); v1 ^= v2; v2 = Rotl(v2, 32);
  }
  void Absorb(uint64_t m) {
    v3 ^= m;
    Round();  // one compression round: SipHash-1-3
    v0 ^= m;
  }
};

inline uint64_t LoadLE64(const unsigned char* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

}  // namespace

uint64_t KeyedHash(std::string_view bytes) {
  const Key& k = ProcessKey();
  State s{k.k0 ^ 0x736f6d6570736575ULL, k.k1 ^ 0x646f72616e646f6dULL, k.k0 ^ 0x6c7967656e657261ULL,
          k.k1 ^ 0x7465646279746573ULL};
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  const size_t whole = n - n % 8;
  for (size_t i = 0; i < whole; i += 8) s.Absorb(LoadLE64(p + i));
  uint64_t last = static_cast<uint64_t>(n & 0xff) << 56;
  for (size_t i = whole; i < n; ++i) last |= static_cast<uint64_t>(p[i]) << (8 * (i - whole));
  s.Absorb(last);
  s.v2 ^= 0xff;
  s.Round();
  s.Round();
  s.Round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

uint64_t KeyedHash(uint64_t value) {
  unsigned char b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(value >> (8 * i));
  return KeyedHash(std::string_view(reinterpret_cast<const char*>(b), 8));
}

}  // namespace platform
