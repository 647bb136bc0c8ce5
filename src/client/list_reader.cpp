/*
 * Hands the elements of one list to a callback, either through the sink while the answer is parsed
 * or from the decoded answer in Finish. Both routes go through Hand and share count_ and error_,
 * so the bound and the first failure are kept the same way. Take comes before the call and Finish
 * after it; the option points at sink_, so this object must outlive the call.
 */
#include "client/list_reader.h"

#include "client/response.h"
#include "codes/try.h"

namespace client {

namespace {

std::vector<std::string> UnderData(std::vector<std::string> path) {
  path.insert(path.begin(), "data");
  return path;
}

}  // namespace

ListReader::ListReader(std::vector<std::string> path, Each each, std::function<void()> restart)
    : ListReader(
          UnderData(path),
          [path](Response& resp) -> tl::expected<jsonv::Array*, std::string> {
            jsonv::Value* list = resp.Data ? &*resp.Data : nullptr;
            for (const std::string& name : path) {
              list = list != nullptr && list->is_object() ? list->as_object().find(name) : nullptr;
            }
            return list != nullptr && list->is_array() ? &list->as_array() : nullptr;
          },
          std::move(each), std::move(restart)) {}

ListReader::ListReader(std::vector<std::string> from_top, Find find, Each each, std::function<void()> restart)
    : find_(std::move(find)), each_(std::move(each)), restart_(std::move(restart)) {
  sink_.path = std::move(from_top);
  sink_.each = [this](jsonv::Value&& v) { Hand(std::move(v)); };
  sink_.restart = [this] { Restart(); };
}

Option ListReader::Take() { return WithListSink(&sink_); }

void ListReader::Hand(jsonv::Value&& v) {
  // Counting comes before the error test, so count_ still reaches the full length after each_ has
  // failed, and Finish can report the bound's error first.
  if (++count_ > jsonv::kMaxPageRecords || error_) return;
  if (auto ok = each_(std::move(v)); !ok) error_ = std::move(ok.error());
}

void ListReader::Restart() {
  count_ = 0;
  error_.reset();
  if (restart_) restart_();
}

tl::expected<void, std::string> ListReader::Finish(Response& resp) {
  // A count of 0 or 2 lists leads to the decoded answer; Restart first drops what was handed over,
  // so no element is counted twice.
  if (sink_.lists != 1) {
    // Read whole: the list, if it is one, is in the decoded answer.
    Restart();
    VORN_TRY_ASSIGN(jsonv::Array* list, find_(resp));
    if (list != nullptr) {
      jsonv::Array& items = *list;
      VORN_TRY(jsonv::CheckPageRecords(items.size()));
      for (jsonv::Value& v : items) {
        Hand(std::move(v));
        v = jsonv::Value();
      }
      jsonv::Array().swap(items);
    }
  }
  VORN_TRY(jsonv::CheckPageRecords(count_));
  if (error_) return tl::unexpected(*error_);
  return {};
}

}  // namespace client
