#pragma once
// Checks and cuts for text that comes from outside (the platform's answers,
// local files and settings) before it goes into a request header, the
// configuration or an error text.
#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// Whether the text holds a control character: a C0 one (tab, CR and LF
// included), DEL, or a C1 one (U+0080 to U+009F). Codes, zones and ids never
// do; one that does is refused before it is saved or sent.
bool HasControl(std::string_view s);

// The error text that refuses such a value: `what`, the value (cut as
// CapQuoted cuts it) as a JSON string, its control characters escaped, and
// "from the server holds control characters".
std::string ControlRefusal(std::string_view what, std::string_view value);

// Whether a header field value may go on the wire: no control character but
// tab (RFC 9110). A CR, LF or NUL would end the field, or the whole request,
// early and let the rest pass as headers or requests of its own.
bool IsHeaderValueSafe(std::string_view s);

// The longest a text quoted inside an error text may be, in bytes.
inline constexpr size_t kQuotedTextBytes = 4096;

// The text when it fits `max_bytes`; otherwise its first `max_bytes` bytes,
// shortened to the last whole UTF-8 character, followed by "…".
std::string CapQuoted(std::string_view s, size_t max_bytes = kQuotedTextBytes);

// The text with the password of every URL in it masked: "scheme://user:pw@"
// becomes "scheme://user:****@" (and "scheme://user@" the same), so a
// base_url holding credentials shows none in traces, errors or history.
std::string MaskURLUserInfo(std::string_view s);

}  // namespace text
