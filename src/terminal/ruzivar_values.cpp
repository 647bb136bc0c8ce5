// Conversions of the assistant service's answer members.

#include "text/text_util.h"
#include "output/text_form.h"
#include "text/float_text.h"
#include "terminal/ruzivar_client.h"

namespace terminal {
namespace {

using text::TrimSpace;

// Empty text is refused explicitly, since the loop alone would let it pass as a number.
bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::string AnyString(const jsonv::Value* v) {
  if (v == nullptr || v->is_null()) return "";
  switch (v->kind()) {
    case jsonv::Kind::String:
      return std::string(TrimSpace(v->as_string()));
    case jsonv::Kind::Int:
      return std::to_string(v->as_int());
    case jsonv::Kind::Double: {
      // A number beyond the largest double as it was written.
      const std::optional<double> d = jsonv::Float64(*v);
      if (!d) return v->literal();
      // The service may write an integer as 3.0; it becomes "3", so that ids compare equal as
      // text, while 3.5 keeps its decimals.
      auto whole = jsonv::WholeInt64(*d);
      return whole ? std::to_string(*whole) : text::ShortFloatText(*d);
    }
    default:
      return std::string(TrimSpace(output::DefaultText(*v)));
  }
}

// Returns its own string, so the views may point into temporaries that end with the calling
// statement.
std::string FirstNonEmpty(std::initializer_list<std::string_view> values) {
  for (std::string_view v : values) {
    std::string_view t = TrimSpace(v);
    if (!t.empty()) return std::string(t);
  }
  return "";
}

// Numbers must be above zero: 42 and 42.0 give "42", while 0, -5 and 1.5 give "". Text is kept
// digit for digit after trimming, so "007" stays "007" and "0" is accepted.
std::string RuzivarNumericID(const jsonv::Value* v) {
  if (v == nullptr) return "";
  switch (v->kind()) {
    case jsonv::Kind::Int:
      return v->as_int() > 0 ? std::to_string(v->as_int()) : "";
    case jsonv::Kind::Double: {
      auto whole = jsonv::WholeInt64(v->as_double());
      return whole && *whole > 0 ? std::to_string(*whole) : "";
    }
    case jsonv::Kind::String: {
      std::string_view t = TrimSpace(v->as_string());
      if (t.starts_with("user_") || !AllDigits(t)) return "";
      return std::string(t);
    }
    default:
      return "";
  }
}

bool RuzivarRetOK(const jsonv::Value* ret) {
  if (ret == nullptr || ret->is_null()) return false;
  // Float64 may hold no value for a number too large for a double; that compares unequal to 0.0
  // and so counts as failure.
  if (ret->is_number()) return jsonv::Float64(*ret) == 0.0;
  // Compared without trimming, so " 0" is not success.
  if (ret->is_string()) return ret->as_string().empty() || ret->as_string() == "0";
  return output::DefaultText(*ret) == "0";
}

tl::expected<RuzivarUserIdentity, std::string> RuzivarUserIdentityFromResponse(const Map* answer) {
  if (answer == nullptr) return tl::unexpected(std::string("ruzivar get_user_id: empty response"));
  RuzivarUserIdentity id;
  id.UserID = RuzivarNumericID(answer->find("user_id"));
  id.ThirdUserID = AnyString(answer->find("third_user_id"));
  id.ThirdUserName = AnyString(answer->find("third_user_name"));
  const jsonv::Value* data = answer->find("data");
  // The nested object is read only when the top level gave no usable user id. It then fills gaps
  // but overwrites no third-party value already found. With a good id on top, a name found only
  // inside `data` is left unread.
  if (id.UserID.empty() && data != nullptr && data->is_object()) {
    const Map& d = data->as_object();
    id.UserID = RuzivarNumericID(d.find("user_id"));
    if (id.ThirdUserID.empty()) id.ThirdUserID = AnyString(d.find("third_user_id"));
    if (id.ThirdUserName.empty()) id.ThirdUserName = AnyString(d.find("third_user_name"));
  }
  if (id.UserID.empty()) return tl::unexpected(std::string("ruzivar get_user_id: missing numeric user_id"));
  return id;
}

WorkspaceCreds CredsFromStartData(const Map& data) {
  WorkspaceCreds c;
  // Each value has two possible keys, tried in this order, and a blank first one counts as
  // missing. The temporary strings live until the statement ends, long enough for the views in the
  // list.
  std::string url = FirstNonEmpty({AnyString(data.find("execd_base_url")), AnyString(data.find("kivu_url"))});
  while (!url.empty() && url.back() == '/') url.pop_back();
  c.URL = std::move(url);
  c.Token = FirstNonEmpty({AnyString(data.find("token")), AnyString(data.find("kivu_token"))});
  c.TaskID = AnyString(data.find("task_id"));
  c.WorkspaceID = AnyString(data.find("workspace_id"));
  c.Status = AnyString(data.find("status"));
  // Keeps a full copy, so members not picked out above stay available to callers.
  c.Raw = data;
  return c;
}

jsonv::Value ResourceOptionToJSON(const ResourceOption& r) {
  jsonv::Object o = jsonv::Object::Record();
  o.set("id", r.ID);
  o.set("model_value", r.ModelValue);
  o.set_omitempty("label", r.Label);
  o.set_omitempty("value", r.Value);
  return o;
}

}  // namespace terminal
