// Rules of the fake platform from JSON text, for the standalone server.
#include <fstream>
#include <iterator>

#include "jsonv/json.h"
#include "support/fake_platform.h"

namespace fake {
namespace {

// Starts from the defaults of Answer and overwrites a field for each key it knows. A wrong type
// under status, headers or generate, or a body_file that can't be opened, ends the parse with an
// error; a wrong type under body_file, content_type, delay_ms or cut_after is passed over and the
// default stays.
tl::expected<Answer, std::string> ParseAnswer(const jsonv::Value& v) {
  if (!v.is_object()) return tl::unexpected(std::string("an answer must be an object"));
  Answer a;
  if (const auto* s = v.get("status")) {
    if (!s->is_number()) return tl::unexpected(std::string("status must be a number"));
    a.status = static_cast<int>(s->number());
  }
  if (const auto* h = v.get("headers")) {
    if (!h->is_object()) return tl::unexpected(std::string("headers must be an object"));
    for (const auto& [k, hv] : h->as_object().members()) {
      if (!hv.is_string()) return tl::unexpected("header " + k + " must be a text");
      a.headers.emplace_back(k, hv.as_string());
    }
  }
  // A text is the body as it stands, while another JSON value is written back out as JSON, so a
  // rule can give an object without escaping it.
  if (const auto* b = v.get("body")) a.body = b->is_string() ? b->as_string() : jsonv::Write(*b);
  // The body's bytes from a file, as they are (a gzipped answer, say).
  if (const auto* f = v.get("body_file"); f && f->is_string()) {
    // Read after body, so the file's bytes replace it when a rule gives both.
    std::ifstream in(f->as_string(), std::ios::binary);
    if (!in) return tl::unexpected("cannot read " + f->as_string());
    a.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (const auto* t = v.get("content_type"); t && t->is_string()) a.content_type = t->as_string();
  if (const auto* d = v.get("delay_ms"); d && d->is_number()) a.delay = std::chrono::milliseconds(static_cast<long>(d->number()));
  if (const auto* g = v.get("generate")) {
    const auto* bytes = g->is_object() ? g->get("bytes") : nullptr;
    if (bytes == nullptr || !bytes->is_number()) return tl::unexpected(std::string("generate needs a number of bytes"));
    // With 0 or more here the raw server sends a generated pattern instead of body. For bytes 1000
    // and cut_after 400 it normally announces a length of 1000, sends 400 and closes the
    // connection.
    a.generated_bytes = static_cast<int64_t>(bytes->number());
    if (const auto* cut = g->get("cut_after"); cut && cut->is_number()) a.cut_after = static_cast<int64_t>(cut->number());
    if (!v.get("content_type")) a.content_type = "application/octet-stream";
  }
  return a;
}

}  // namespace

// The first bad rule fails the whole list, so a caller gets either all the rules or one message.
tl::expected<std::vector<Rule>, std::string> ParseRules(std::string_view json) {
  auto parsed = jsonv::Parse(json);
  if (!parsed) return tl::unexpected("rules: " + parsed.error());
  if (!parsed->is_array()) return tl::unexpected(std::string("rules: expected a list of rules"));
  std::vector<Rule> rules;
  for (const auto& rv : parsed->as_array()) {
    if (!rv.is_object()) return tl::unexpected(std::string("rules: each rule must be an object"));
    Rule r;
    if (const auto* m = rv.get("method"); m && m->is_string()) r.method = m->as_string();
    const auto* p = rv.get("path");
    if (!p || !p->is_string()) return tl::unexpected(std::string("rules: each rule needs a path"));
    r.path = p->as_string();
    if (const auto* b = rv.get("body_has"); b && b->is_string()) r.body_has = b->as_string();
    if (const auto* b = rv.get("body_lacks"); b && b->is_string()) r.body_lacks = b->as_string();
    if (const auto* q = rv.get("query"); q && q->is_object()) {
      for (const auto& [k, qv] : q->as_object().members()) r.query[k] = qv.is_string() ? qv.as_string() : jsonv::Write(qv);
    }
    if (const auto* list = rv.get("answers")) {
      if (!list->is_array()) return tl::unexpected(std::string("rules: answers must be a list"));
      for (const auto& av : list->as_array()) {
        auto a = ParseAnswer(av);
        if (!a) return tl::unexpected("rules: " + a.error());
        r.answers.push_back(*a);
      }
    } else {
      // Without an answers list the rule object doubles as its only answer: {"path": "/x",
      // "status": 404} gives one rule with a single 404.
      auto a = ParseAnswer(rv);
      if (!a) return tl::unexpected("rules: " + a.error());
      r.answers.push_back(*a);
    }
    // Keeps the order of the list, which matters because the last matching rule answers.
    rules.push_back(std::move(r));
  }
  return rules;
}

}  // namespace fake
