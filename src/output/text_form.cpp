/*
 * Builds a value's text by walking it recursively, with every level appending to the one string
 * that DefaultText creates and returns. The number formatter is handed down unchanged, so nested
 * doubles look like top-level ones.
 */
#include "output/text_form.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "text/float_text.h"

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
      // A number beyond the largest double (an infinity that a decoded
      // text holds) shows as it was written.
      if (!jsonv::Float64(v) && !v.literal().empty()) {
        out += v.literal();
      } else {
        // Also reached when Float64 gives nothing but no literal was kept, since there is then no
        // written form to show.
        out += float_text(v.as_double());
      }
      return;
    case jsonv::Kind::String:
      // Nothing is quoted or escaped, so the form can't be parsed back: ["a b"] and ["a","b"] both
      // give [a b].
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
      // Sorting pointers leaves the object's own member order untouched and copies no values.
      std::vector<const jsonv::Object::Member*> members;
      for (const auto& m : v.as_object().members()) members.push_back(&m);
      // {"b":1,"a":2} gives map[a:2 b:1]; equal keys would keep their member order.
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

std::string DefaultText(const jsonv::Value& v) { return DefaultText(v, &text::ShortFloatText); }

// `float_text` must not be null: it is called directly for doubles.
std::string DefaultText(const jsonv::Value& v, FloatText float_text) {
  std::string out;
  Append(out, v, float_text);
  return out;
}

}  // namespace output
