#include "terminal/ndjson_fold.h"

#include "jsonv/json.h"
#include "terminal/ruzivar_client.h"
#include "text/text_util.h"

namespace terminal {
namespace {

std::string EventText(const jsonv::Object& event) {
  const jsonv::Value* type = event.find("type");
  if (type == nullptr || !type->is_string()) return "";
  const std::string& t = type->as_string();
  if (t == "text" || t == "output" || t == "stdout" || t == "stderr") {
    return FirstNonEmpty({AnyString(event.find("text")), AnyString(event.find("data"))});
  }
  if (t == "error") return FormatNDJSONError(event);
  return "";
}

void FoldLine(std::string& out, std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  AppendNDJSONLine(out, line);
}

}  // namespace

void AppendNDJSONLine(std::string& out, std::string_view raw_line) {
  const std::string_view line = text::TrimSpace(raw_line);
  if (line.empty()) return;
  auto parsed = jsonv::Parse(line);
  if (!parsed || !(parsed->is_object() || parsed->is_null())) {
    out.append(line);
    out.push_back('\n');
    return;
  }
  if (parsed->is_null()) return;
  const std::string t = EventText(parsed->as_object());
  if (t.empty()) return;
  out.append(t);
  if (t.back() != '\n') out.push_back('\n');
}

std::string FormatNDJSONError(const jsonv::Object& event) {
  std::string t = FirstNonEmpty({AnyString(event.find("text")), AnyString(event.find("message"))});
  if (!t.empty()) return t;
  const jsonv::Value* err = event.find("error");
  if (err == nullptr || !err->is_object()) return "";
  const std::string ename = AnyString(err->as_object().find("ename"));
  const std::string evalue = AnyString(err->as_object().find("evalue"));
  if (!ename.empty() && !evalue.empty()) return ename + ": " + evalue;
  return ename.empty() ? evalue : ename;
}

tl::expected<void, std::string> NDJSONFold::Feed(std::string_view piece) {
  if (failed_) return tl::unexpected(std::string("line longer than 4 MiB"));
  while (!piece.empty()) {
    const size_t nl = piece.find('\n');
    const std::string_view part = piece.substr(0, nl);
    // The line with its "\n" must fit in kMaxNDJSONLineBytes.
    if (line_.size() + part.size() + 1 > kMaxNDJSONLineBytes) {
      failed_ = true;
      line_.clear();
      return tl::unexpected(std::string("line longer than 4 MiB"));
    }
    if (nl == std::string_view::npos) {
      line_.append(part);
      return {};
    }
    if (line_.empty()) {
      FoldLine(out_, part);
    } else {
      line_.append(part);
      FoldLine(out_, line_);
      line_.clear();
    }
    piece.remove_prefix(nl + 1);
  }
  return {};
}

void NDJSONFold::Finish() {
  if (failed_ || line_.empty()) return;
  FoldLine(out_, line_);
  line_.clear();
}

}  // namespace terminal
