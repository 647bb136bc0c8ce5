#pragma once
// A submission body whose one long list (the shell lines of a task, the runs
// of a batch) is written item by item straight into the request text, so the
// items are never held a second time as JSON values.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "jsonv/value.h"

namespace task {

class ListBody {
 public:
  // Starts the text: `head`'s members as the writer orders them, then `key`
  // with an open list.
  ListBody(const jsonv::Object& head, std::string_view key);

  // Appends one item to the list; false once the text passed `max_size`
  // bytes, cut short inside the item (the body is then no use).
  bool Add(const jsonv::Value& item, size_t max_size = SIZE_MAX);
  // The text, its separator written, for one more item's JSON text to be
  // appended straight to it.
  std::string& NextItem();

  // Closes the list, adds `tail`'s members and gives the whole object's text.
  // The text equals the writer's text of one object only when the members
  // come in the order it writes them: for maps (keys sorted), every key of
  // `head` sorts before `key`, and every key of `tail` after it.
  std::string Finish(const jsonv::Object& tail) &&;

 private:
  std::string text_;
  bool empty_ = true;
};

}  // namespace task
