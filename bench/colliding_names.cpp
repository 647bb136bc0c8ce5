// Member names for bench/json_decode.sh, one a line: `colliding_names N`
// prints N distinct names whose unseeded std::hash agrees in the low 20 bits
// but for the lowest 10, so that a table of positions of 2^10 to 2^20 slots
// indexed by that hash puts them all into its first 1,024 slots, where linear
// probing piles them up into one run; `colliding_names N plain` prints the
// first N names of the same kind unchosen. All are seven bytes long, like
// the plain names of the script's other rows.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string_view>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: colliding_names N [plain]\n");
    return 2;
  }
  const unsigned long n = std::strtoul(argv[1], nullptr, 10);
  const bool plain = argc > 2 && std::strcmp(argv[2], "plain") == 0;
  constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  constexpr size_t kWindow = size_t{1} << 20, kSlots = size_t{1} << 10;
  char name[8] = "c";
  unsigned long found = 0;
  // "c" and six base-36 digits of a counter: 2.2 billion names, of which
  // one in 1,024 is chosen.
  for (unsigned long long i = 0; found < n && i < 2176782336ULL; ++i) {
    unsigned long long v = i;
    for (int d = 6; d >= 1; --d) {
      name[d] = kDigits[v % 36];
      v /= 36;
    }
    const std::string_view s(name, 7);
    if (!plain && std::hash<std::string_view>()(s) % kWindow >= kSlots) continue;
    std::fwrite(name, 1, 7, stdout);
    std::fputc('\n', stdout);
    ++found;
  }
  return found == n ? 0 : 1;
}
