#include <chrono>

#include "output/envelope.h"
#include "platform/random.h"

namespace output {
namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point& StartInstant() {
  static Clock::time_point start = Clock::now();
  return start;
}

// Taken while the program loads, before any command runs.
[[maybe_unused]] const bool kStartTaken = (StartInstant(), true);

constexpr char kCrockford[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

}  // namespace

void MarkProcessStart() { StartInstant(); }

int64_t ElapsedMs() {
  auto d = Clock::now() - StartInstant();
  return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

std::string EncodeULID(uint64_t unix_ms, const unsigned char random[10]) {
  // 128 bits: 48 of time, then 80 random; 26 base-32 digits cover 130 bits,
  // the first digit holding only the top 3 bits.
  unsigned char bytes[16];
  for (int i = 0; i < 6; ++i) bytes[i] = static_cast<unsigned char>(unix_ms >> (8 * (5 - i)));
  for (int i = 0; i < 10; ++i) bytes[6 + i] = random[i];
  std::string out(26, '0');
  for (int digit = 25, bit = 0; digit >= 0; --digit, bit += 5) {
    unsigned v = 0;
    for (int k = 0; k < 5; ++k) {
      int b = bit + k;  // bit number counted from the least significant end
      if (b < 128 && ((bytes[15 - b / 8] >> (b % 8)) & 1)) v |= 1u << k;
    }
    out[static_cast<size_t>(digit)] = kCrockford[v];
  }
  return out;
}

std::string NewULID() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  auto ms = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
  unsigned char random[10];
  platform::RandomBytes(random, sizeof random);
  return EncodeULID(ms & 0xFFFFFFFFFFFFULL, random);
}

std::string NewRequestID() { return "req-" + NewULID(); }

}  // namespace output
