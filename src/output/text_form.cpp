#include "output/text_form.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace output {
namespace {

void Append(std::string& out, const jsonv::Value& v, FloatText float_text) {
  switch (v.kind()) {
    case jsonv::Kind::Null:
      out += "<nil>";
      return;
    case jsonv::Kind::Bool:
      out += v.as_bool() ? "true" : "false";
      return;
    case jsonv::Kind::Int:
      out += std::to_string(v.as_int());
      return;
    case jsonv::Kind::Double:
      out += float_text(v.as_double());
      return;
    case jsonv::Kind::String:
      out += v.as_string();
      return;
    case jsonv::Kind::Array: {
      out += '[';
      bool first = true;
      for (const auto& item : v.as_array()) {
        if (!first) out += ' ';
        first = false;
        Append(out, item, float_text);
      }
      out += ']';
      return;
    }
    case jsonv::Kind::Object: {
      std::vector<const jsonv::Object::Member*> members;
      for (const auto& m : v.as_object().members()) members.push_back(&m);
      std::stable_sort(members.begin(), members.end(),
                       [](const auto* a, const auto* b) { return a->first < b->first; });
      out += "map[";
      bool first = true;
      for (const auto* m : members) {
        if (!first) out += ' ';
        first = false;
        out += m->first;
        out += ':';
        Append(out, m->second, float_text);
      }
      out += ']';
      return;
    }
  }
}

}  // namespace

std::string DefaultFloatText(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "+Inf" : "-Inf";
  char buf[64];
  // The shortest round-trip digits in scientific form tell the exponent.
  auto sci = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  std::string_view s(buf, static_cast<size_t>(sci.ptr - buf));
  auto e = s.find('e');
  int exp = 0;
  std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), exp);
  if (d != 0 && (exp < -4 || exp >= 6)) return std::string(s);  // e.g. 1e+06, 1.5e-05
  auto fixed = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
  return std::string(buf, fixed.ptr);
}

std::string DefaultText(const jsonv::Value& v) { return DefaultText(v, &DefaultFloatText); }

std::string DefaultText(const jsonv::Value& v, FloatText float_text) {
  std::string out;
  Append(out, v, float_text);
  return out;
}

}  // namespace output
