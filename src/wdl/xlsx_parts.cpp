/*
 * Turns the XML events of a workbook's shared strings and styles into tables that cells look up by
 * index, charging what is kept to a byte budget and ending the parse through Fail once it runs
 * out. ItemText gathers one item's text from Begin to the item's end tag, where SharedStrings
 * stores it. Styles collects format codes and style ids in whichever order their lists come. Only
 * the end of the root element calls Resolve, so until then Formats::Of finds no format.
 */
#include "wdl/xlsx_parts.h"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "wdl/xlsx_numfmt.h"

namespace wdl::xlsxparts {
namespace {

// A whole decimal number; `fallback` for any other text.
long Number(const char* text, long fallback) {
  if (text == nullptr || *text == '\0') return fallback;
  std::string_view s(text);
  long n = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  return ec == std::errc() && p == s.data() + s.size() ? n : fallback;
}

}  // namespace

std::string TooManySharedStrings() {
  return "too many shared strings: more than " + std::to_string(kMaxSharedStrings);
}

// Compares whole messages, so a bound is recognised only when Fail was given exactly one of these
// texts.
bool PastABound(const std::string& failure) {
  return failure == kTooLarge || failure == TooManyCells() || failure == TooManySharedStrings();
}

void Formats::Resolve() {
  // Stable, so codes sharing an id keep their reading order: 164 a, 165 b, 164 c becomes 164 a,
  // 164 c, 165 b, and the search for 164 steps back from 165 to c.
  std::stable_sort(custom.begin(), custom.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  styles.clear();
  styles.reserve(style_ids.size());
  for (const int id : style_ids) {
    // The last of the codes with this id.
    auto it = std::upper_bound(custom.begin(), custom.end(), id, [](int v, const auto& e) { return v < e.first; });
    const bool found = it != custom.begin() && std::prev(it)->first == id;
    // Points into the storage of custom, which must not grow or be sorted again afterwards.
    styles.push_back(found ? &std::prev(it)->second : XlsxBuiltinNumberFormat(id));
  }
  // Gives the memory back, where clear() would keep it. A second Resolve would therefore leave no
  // styles at all.
  style_ids = std::vector<int>();
}

const XlsxNumberFormat* Formats::Of(std::string_view style) const {
  long index = Number(std::string(style).c_str(), -1);
  if (index < 0 || static_cast<size_t>(index) >= styles.size()) return nullptr;
  return styles[static_cast<size_t>(index)];
}

void ItemText::Start(std::string_view name, int depth) {
  if (depth == depth_ + 1 && name == "r") run_ = depth;
  // With <si> at depth 1 this takes a <t> at depth 2, or at depth 3 inside an open <r>. A <t> at
  // depth 3 under any other element finds run_ at -1 and is passed over.
  if (name == "t" && t_ < 0 && (depth == depth_ + 1 || (run_ >= 0 && depth == run_ + 1))) t_ = depth;
}

void ItemText::End(std::string_view, int depth) {
  if (depth == t_) t_ = -1;
  if (depth == run_) run_ = -1;
}

bool ItemText::Text(std::string_view piece, int open, const Budget& budget) {
  if (t_ < 0 || open != t_ + 1) return true;
  text_ += piece;
  return budget.Fits(text_.size());
}

void SharedStrings::Start(std::string_view name, int depth, const xlsxml::Attributes&) {
  open_ = depth + 1;
  if (depth == 1 && name == "si") {
    in_item_ = true;
    item_.Begin(depth);
  } else if (in_item_) {
    item_.Start(name, depth);
  }
}

void SharedStrings::End(std::string_view name, int depth) {
  open_ = depth;
  if (!in_item_) return;
  if (depth > 1) return item_.End(name, depth);
  in_item_ = false;
  if (size() == kMaxSharedStrings) return Fail(TooManySharedStrings());
  if (!budget_.Take(item_.text().size())) return Fail(kTooLarge);
  strings_.AddCell(item_.text());
}

void SharedStrings::Text(std::string_view piece) {
  // The budget is only checked here; the finished text is charged once, in End.
  if (in_item_ && !item_.Text(piece, open_, budget_)) Fail(kTooLarge);
}

void Styles::Start(std::string_view name, int depth, const xlsxml::Attributes& attrs) {
  if (depth == 1) {
    list_ = name == "numFmts" ? List::kNumFmts : name == "cellXfs" ? List::kCellXfs : List::kNone;
    return;
  }
  if (depth != 2) return;
  if (list_ == List::kNumFmts && name == "numFmt") {
    const char* code = attrs.Get("formatCode");
    XlsxNumberFormat format(code == nullptr ? "" : code);
    // An entry of the list, twice over for the list's spare room.
    if (!budget_.Take(2 * sizeof(decltype(formats_.custom)::value_type) + format.HeldBytes())) return Fail(kTooLarge);
    formats_.custom.emplace_back(static_cast<int>(Number(attrs.Get("numFmtId"), -1)), std::move(format));
  } else if (list_ == List::kCellXfs && name == "xf") {
    // The id, then the format it resolves to.
    if (!budget_.Take(2 * (sizeof(int) + sizeof(void*)))) return Fail(kTooLarge);
    formats_.style_ids.push_back(static_cast<int>(Number(attrs.Get("numFmtId"), 0)));
  }
}

void Styles::End(std::string_view, int depth) {
  if (depth == 1) list_ = List::kNone;
  if (depth == 0) formats_.Resolve();
}

}  // namespace wdl::xlsxparts
