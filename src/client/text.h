#pragma once
// Text forms the platform client writes: the query string, path segments, the
// masked URL of the debug trace and the elapsed-time text.
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace client {

// Query values: key to its list of values. Keys iterate in ascending byte
// order, which is the order they are written.
using Query = std::map<std::string, std::vector<std::string>>;

// One query component: A-Z a-z 0-9 - _ . ~ kept, space as "+", every other
// byte as %XX with upper-case hex.
std::string QueryEscape(std::string_view s);
// One path segment, for a value put into a URL path: A-Z a-z 0-9 - . _ ~ and
// $ & + : = @ kept, every other byte (the blank, "/", "?", "#", "%" included)
// as %XX with upper-case hex; a segment of "." or ".." has its dots escaped
// (%2E), so the value cannot reach another endpoint.
std::string PathSegmentEscape(std::string_view s);
// "k=v&k=w&z=1": keys sorted, values in their given order.
std::string EncodeQuery(const Query& q);
// Parses query text ("a=1&b=x+y"); pairs that do not decode are skipped.
Query ParseQuery(std::string_view raw);

// The URL for the debug trace: the values of the query keys "password",
// "token" and "secret" replaced by "****" and the query rebuilt in sorted
// form; the URL unchanged when none of them is present.
std::string RedactSensitiveQuery(std::string_view url);

// A duration as the trace writes it: "0s", "830µs", "152.3ms", "1.5s",
// "2m3.5s", "1h0m0s".
std::string FormatDuration(std::chrono::nanoseconds d);

}  // namespace client
