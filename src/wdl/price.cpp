/*
 * Scales price texts and asks the billing service for the price of one workflow. MultiplyWdlPrice
 * reads both factors through ToFloat64, where texts pass the strict checks of ParseNumberText, and
 * writes the product with TwoDecimals. FetchWdlBillPrice wraps LookUpWdlBillPrice for callers that
 * need no error.
 */
#include "wdl/price.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "client/client.h"
#include "jsonv/members.h"
#include "text/text_util.h"

namespace wdl {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether `s` is wholly a decimal floating-point literal: an optional sign,
// digits with at most one point (at least one digit), an optional exponent.
bool DecimalLiteral(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    if (IsDigit(s[i])) {
      ++digits;
    } else if (s[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  // Texts such as "", "+", "." and "e5" stop here, while "5." and ".5" have a digit and go on.
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exp_digits = 0;
    for (; i < s.size() && IsDigit(s[i]); ++i) ++exp_digits;
    if (exp_digits == 0) return false;
  }
  // Anything left over fails the whole text: "1.2.3" stops at the second point, index 3 of 5.
  return i == s.size();
}

std::optional<double> SpecialWord(std::string_view s) {
  double sign = 1;
  std::string_view w = s;
  if (!w.empty() && (w[0] == '+' || w[0] == '-')) {
    if (w[0] == '-') sign = -1;
    w.remove_prefix(1);
  }
  const std::string lower = text::LowerASCII(w);
  if (lower == "inf" || lower == "infinity") return sign * HUGE_VAL;
  // The sizes are equal only when no sign was removed, so "nan" is accepted and "-nan" is not,
  // although infinities may carry a sign.
  if (lower == "nan" && w.size() == s.size()) return std::nan("");
  return std::nullopt;
}

// Words are tried first because DecimalLiteral refuses them. DecimalLiteral then guards strtod,
// which alone would also take leading blanks, hexadecimal forms and a number followed by other
// text.
std::optional<double> ParseNumberText(const std::string& s) {
  if (auto special = SpecialWord(s)) return special;
  if (!DecimalLiteral(s)) return std::nullopt;
  // strtod sets errno on a range error but does not clear it on success, so an older value would
  // be misread.
  errno = 0;
  const double d = std::strtod(s.c_str(), nullptr);
  // ERANGE may also report underflow, hence the second test: "1e400" is refused, while "1e-400"
  // yields a value at or near zero.
  if (errno == ERANGE && std::isinf(d)) return std::nullopt;
  return d;
}

// The two-decimal text of a number; non-finite values as "NaN", "+Inf", "-Inf".
std::string TwoDecimals(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  // The largest double has 309 digits before the point; with sign, point, two decimals and
  // terminator that is 314 bytes, so the text fits.
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

}  // namespace

std::optional<double> ToFloat64(const jsonv::Value& v) {
  if (v.is_number()) return jsonv::Float64(v);
  if (v.is_string()) return ParseNumberText(v.as_string());
  return std::nullopt;
}

std::string MultiplyWdlPrice(const jsonv::Value& x, const jsonv::Value& d) {
  auto a = ToFloat64(x);
  auto b = ToFloat64(d);
  if (!a || !b) return "";
  std::string s = TwoDecimals(*a * *b / 10);
  // Only one zero goes: 100 at 8.88 prints as "88.80" and becomes "88.8", while 12 at 10 prints as
  // "12.00" and keeps "12.0". "NaN" and the infinities pass unchanged.
  if (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

std::string HandleWdlPrice(std::string_view price) {
  if (price == "0" || price == "0.0" || price == "0.00") return "free";
  return std::string(price);
}

tl::expected<std::string, codes::CliError> LookUpWdlBillPrice(client::Client& c, const std::string& origin_id,
                                                              const std::string& billing_type,
                                                              size_t max_answer_bytes) {
  client::Query q{{"vendor", {"aliyun"}},
                  {"detail.tags", {origin_id}},
                  {"supportedTypes", {billing_type}},
                  {"needDiscountInfo", {billing_type == kSubscriptionBillingType ? "true" : "false"}}};
  auto resp = c.Do({}, "GET", "/api/billing/vornSpecification/listRecord",
                   {client::WithQuery(std::move(q)), client::WithDomain(), client::WithIdempotent(true),
                    client::WithMaxAnswerBytes(max_answer_bytes)});
  if (!resp) return tl::unexpected(std::move(resp.error()));
  if (!resp->Data) return "";
  auto prices = jsonv::ReadList<std::string>(
      *resp->Data, "billing specifications", "billing specification",
      [](const jsonv::Object& o, std::string& price) { return jsonv::ReadText(o, "price", price); });
  // A list that does not decode is treated like an empty one; only a failed request is returned as
  // an error.
  if (!prices || prices->empty()) return "";
  return prices->front();
}

std::string FetchWdlBillPrice(client::Client& c, const std::string& origin_id, const std::string& billing_type,
                              size_t max_answer_bytes) {
  // Here a failed request and a missing price both read as "".
  return LookUpWdlBillPrice(c, origin_id, billing_type, max_answer_bytes).value_or("");
}

}  // namespace wdl
