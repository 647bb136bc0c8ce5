#pragma once
// Random identifiers of the uploads (task ids, object uids).
#include <cstddef>
#include <string>

namespace transfer {

// `n` bytes of the kernel's cryptographic random source as 2n lower-case
// hexadecimal digits, high nibble first; "" for 0.
std::string RandomHex(size_t n);

}  // namespace transfer
