/*
 * Builds the text of a JSON object around one long list by splicing. The constructor leaves the
 * list open, Add and NextItem append items, and Finish closes list and object and moves the text
 * out, so it comes last.
 */
#include "task/list_body.h"

#include "jsonv/json.h"

namespace task {

ListBody::ListBody(const jsonv::Object& head, std::string_view key) {
  text_ = jsonv::Write(head);
  text_.pop_back();  // the closing brace
  if (!head.empty()) text_ += ',';
  text_ += jsonv::Quote(key);
  text_ += ":[";
}

bool ListBody::Add(const jsonv::Value& item, size_t max_size) {
  if (!empty_) text_ += ',';
  empty_ = false;
  return jsonv::WriteTo(text_, item, {.max_size = max_size});
}

std::string& ListBody::NextItem() {
  if (!empty_) text_ += ',';
  empty_ = false;
  return text_;
}

std::string ListBody::Finish(const jsonv::Object& tail) && {
  text_ += ']';
  const std::string rest = jsonv::Write(tail);
  if (!tail.empty()) text_ += ',';
  // For an empty tail, "{}" leaves just the "}" that closes the object.
  text_.append(rest, 1);  // without the opening brace
  return std::move(text_);
}

}  // namespace task
