#pragma once
// Workbook parts read as a stream of XML events with expat, in bounded
// memory whatever the part's size: document type declarations (and with
// them every entity but the five predefined ones) are refused, and so are
// elements nested deeper, names more varied or single tags longer than any
// workbook needs.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace wdl::xlsxml {

// An element's attributes as expat hands them over (name, value, ..., null).
class Attributes {
 public:
  explicit Attributes(const char** list) : list_(list) {}
  // The value of the attribute with this local name (any prefix); null
  // when the element has none.
  const char* Get(std::string_view local) const;

 private:
  const char** list_;
};

// The local name of a qualified name ("row" of "x:row").
std::string_view LocalName(std::string_view name);

class Handler {
 public:
  virtual ~Handler() = default;
  // Elements by local name; `depth` is 0 for the root element.
  virtual void Start(std::string_view name, int depth, const Attributes& attrs) = 0;
  virtual void End(std::string_view name, int depth) = 0;
  // Character data of the innermost open element, in pieces.
  virtual void Text(std::string_view piece) = 0;

  // Stops the parse with this failure (the first one is kept).
  void Fail(std::string text) {
    if (failure_.empty()) failure_ = std::move(text);
  }
  const std::string& failure() const { return failure_; }

 private:
  std::string failure_;
};

// Fills `buffer` with up to `size` next bytes of the document; 0 at its end.
using Source = std::function<tl::expected<size_t, std::string>(char* buffer, size_t size)>;

// Parses the document from the source into the handler. The failure is the
// handler's own, the source's, or the parser's with its line.
tl::expected<void, std::string> Parse(const Source& source, Handler& handler);

}  // namespace wdl::xlsxml
