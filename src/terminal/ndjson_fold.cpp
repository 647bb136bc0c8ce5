/*
 * Turns a stream of NDJSON pieces, cut at arbitrary points, into one output text. Feed splits the
 * pieces at "\n", keeping an unfinished line in `line_`, and passes each whole line to Fold, which
 * gets its text from LineText and appends it within the output limit. The caller feeds the pieces
 * in order and then calls Finish, or a last line without "\n" is missing from the output. The
 * first failure stays in `failure_`, and later calls of Feed and Finish return it again.
 */
#include "terminal/ndjson_fold.h"

#include <algorithm>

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

// What a line adds to the output, without its closing "\n".
std::string LineText(std::string_view raw_line) {
  const std::string_view line = text::TrimSpace(raw_line);
  if (line.empty()) return "";
  auto parsed = jsonv::Parse(line);
  // A command may print a bare 42 or [1,2], which is valid JSON but no event, so it is kept as
  // plain output.
  if (!parsed || !(parsed->is_object() || parsed->is_null())) return std::string(line);
  if (parsed->is_null()) return "";
  return EventText(parsed->as_object());
}

void Append(std::string& out, const std::string& t) {
  if (t.empty()) return;
  out.append(t);
  // "a" and "a\n" both add "a\n"; a text that already ends its line gets no blank line after it.
  if (t.back() != '\n') out.push_back('\n');
}

}  // namespace

void AppendNDJSONLine(std::string& out, std::string_view raw_line) { Append(out, LineText(raw_line)); }

std::string FormatNDJSONError(const jsonv::Object& event) {
  std::string t = FirstNonEmpty({AnyString(event.find("text")), AnyString(event.find("message"))});
  if (!t.empty()) return t;
  const jsonv::Value* err = event.find("error");
  if (err == nullptr || !err->is_object()) return "";
  const std::string ename = AnyString(err->as_object().find("ename"));
  const std::string evalue = AnyString(err->as_object().find("evalue"));
  if (!ename.empty() && !evalue.empty()) return ename + ": " + evalue;
  // With one part blank the other stands alone, without the colon; with both blank the result is
  // "".
  return ename.empty() ? evalue : ename;
}

bool NDJSONFold::Fold(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const std::string t = LineText(line);
  if (t.empty()) return true;
  // Checked before anything is appended, so the output never outgrows the cap.
  const size_t adds = t.size() + (t.back() == '\n' ? 0 : 1);
  // `out_` never exceeds the cap, so the subtraction can't wrap, whereas adding first and
  // comparing later would let the output outgrow it.
  if (adds > kMaxRunOutputBytes - out_.size()) {
    failure_ = "output larger than 64 MiB";
    return false;
  }
  if (out_.size() + adds > out_.capacity()) {
    // Doubles, but never past the cap (reserve on the string itself would
    // round a last step up to twice its capacity).
    std::string grown;
    // With 10 bytes held, a capacity of 15 and 8 to add, this reserves max(18, 30) = 30.
    grown.reserve(std::min(std::max(out_.size() + adds, 2 * out_.capacity()), kMaxRunOutputBytes));
    grown.append(out_);
    out_.swap(grown);
  }
  Append(out_, t);
  return true;
}

tl::expected<void, std::string> NDJSONFold::Feed(std::string_view piece) {
  if (!failure_.empty()) return tl::unexpected(failure_);
  while (!piece.empty()) {
    const size_t nl = piece.find('\n');
    const std::string_view part = piece.substr(0, nl);
    // The line with its "\n" must fit in kMaxNDJSONLineBytes.
    if (line_.size() + part.size() + 1 > kMaxNDJSONLineBytes) {
      failure_ = "line longer than 4 MiB";
      line_.clear();
      return tl::unexpected(failure_);
    }
    if (nl == std::string_view::npos) {
      line_.append(part);
      return {};
    }
    bool fits;
    // A line that lies whole within the piece is folded in place, without a copy into `line_`.
    if (line_.empty()) {
      fits = Fold(part);
    } else {
      line_.append(part);
      fits = Fold(line_);
      line_.clear();
    }
    if (!fits) return tl::unexpected(failure_);
    piece.remove_prefix(nl + 1);
  }
  return {};
}

tl::expected<void, std::string> NDJSONFold::Finish() {
  if (!failure_.empty()) return tl::unexpected(failure_);
  const bool fits = line_.empty() || Fold(line_);
  // Emptied even on success, so a second Finish doesn't fold the last line twice.
  line_.clear();
  if (!fits) return tl::unexpected(failure_);
  return {};
}

}  // namespace terminal
