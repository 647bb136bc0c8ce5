#pragma once
// The elements of one list in an answer's `data`, handed one by one to the
// caller whichever way the answer is decoded: while the reader reads it, so
// that a long list never stands in memory as decoded values all at once, or
// from the decoded answer when it had to be read whole (a repeated member
// name, a number only the library reader takes, `data` named in other
// letter case). A list of more elements than jsonv::kMaxPageRecords is
// refused while it is read: the elements past the bound are read and
// counted, never handed over. The elements of a list read as it goes are
// bounded each by AnswerBounds::record_values where the call sets it.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "client/client.h"
#include "jsonv/json.h"
#include "jsonv/members.h"

namespace client {

class ListReader {
 public:
  // Takes one element; a failure ends the handing over (the elements after
  // it are counted only) and is what Finish reports.
  using Each = std::function<tl::expected<void, std::string>(jsonv::Value&&)>;
  // The list in an answer that was decoded whole: null when there is none,
  // or the failure of such an answer.
  using Find = std::function<tl::expected<jsonv::Array*, std::string>(Response&)>;

  // The list at `path` under `data` (member names matched exactly; an empty
  // path: `data` itself). `restart` drops what `each` was given so far: the
  // answer is read again.
  ListReader(std::vector<std::string> path, Each each, std::function<void()> restart);
  // The list at `from_top`, a path from the top of the answer (names matched
  // exactly) while it is read, and where `find` finds it once the answer had
  // to be decoded whole.
  ListReader(std::vector<std::string> from_top, Find find, Each each, std::function<void()> restart);
  ListReader(const ListReader&) = delete;
  ListReader& operator=(const ListReader&) = delete;

  // The request option that hands the elements over while the answer is read.
  Option Take();

  // After a call that succeeded: the elements not handed over while reading
  // are handed over from the decoded answer, each freed once handed over.
  // Either way the list is left empty in the answer, so that the rest of
  // `data` decodes as before. The bound's error, else the first failure of
  // `each`.
  tl::expected<void, std::string> Finish(Response& resp);

 private:
  void Hand(jsonv::Value&& v);
  void Restart();

  Find find_;
  Each each_;
  std::function<void()> restart_;
  jsonv::ListSink sink_;
  size_t count_ = 0;
  std::optional<std::string> error_;
};

// Records of type T appended to `out`, each decoded with
// `fn(const jsonv::Object&, T&)`: a null element is a zero record, an element
// that is no object fails as "cannot unmarshal <kind> into field <item> of
// type object". A new reading empties `out`.
template <class T, class Fn>
ListReader::Each RecordsInto(std::vector<T>& out, std::string_view item, Fn fn) {
  return [&out, item = std::string(item), fn](jsonv::Value&& v) -> tl::expected<void, std::string> {
    T t{};
    if (!v.is_null()) {
      auto obj = jsonv::AsObject(v, item);
      if (!obj) return tl::unexpected(obj.error());
      if (auto ok = fn(**obj, t); !ok) return tl::unexpected(ok.error());
    }
    out.push_back(std::move(t));
    return {};
  };
}

}  // namespace client
