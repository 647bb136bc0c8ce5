/*
 * Checks that a JSON object written piece by piece, with a head, a list filled item by item and a
 * tail, gives the same text as writing it in one go. Each case builds both forms from the same
 * parts.
 */
#include "task/list_body.h"

#include <gtest/gtest.h>

#include "jsonv/json.h"

namespace task {
namespace {

// The text equals the writer's text of the whole object, whatever part is
// empty.
TEST(ListBody, IsTheWritersTextOfTheWholeObject) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, jsonv::Value>> head;
    jsonv::Array items;
    std::vector<std::pair<std::string, jsonv::Value>> tail;
  } cases[] = {
      {"all empty", {}, {}, {}},
      {"items only", {}, {1, "<b>", jsonv::Value()}, {}},
      {"no items", {{"a", 1}}, {}, {{"z", "x"}}},
      {"all parts",
       {{"p", "P&1"}, {"n", 2.5}},
       {jsonv::Object::Record().set("k", "v"), jsonv::Array{true}},
       {{"t", jsonv::Object::Map()}, {"u", jsonv::Array{}}}},
  };
  for (const auto& c : cases) {
    jsonv::Object head = jsonv::Object::Record(), tail = jsonv::Object::Record();
    jsonv::Object whole = jsonv::Object::Record();
    for (const auto& [k, v] : c.head) head.set(k, v), whole.set(k, v);
    // The list is set between head and tail because the order of the keys is part of the text
    // compared.
    whole.set("list", c.items);
    for (const auto& [k, v] : c.tail) tail.set(k, v), whole.set(k, v);
    ListBody body(head, "list");
    for (const auto& item : c.items) body.Add(item);
    EXPECT_EQ(std::move(body).Finish(tail), jsonv::Write(whole)) << c.name;
  }
}

}  // namespace
}  // namespace task
