/*
 * Replays terminal output on a small model of the screen and reads the text back. VisibleText
 * walks the bytes, hands characters and simple moves to Screen and cursor sequences to ApplyCsi,
 * and takes the text once the input ends. Screen keeps one cell for each character, so a later
 * write at the same column replaces the earlier one.
 */
#include "support/visible_text.h"

#include <cstdlib>
#include <vector>

namespace testsupport {
namespace {

// One character as its UTF-8 bytes (a byte that starts no valid sequence
// stands alone).
size_t CharLength(const std::string& s, size_t at) {
  const auto b = static_cast<unsigned char>(s[at]);
  // The lead byte's top bits give the length: 0xC3 is 110 00011 in binary, so two bytes. If a
  // continuation byte is missing or wrong the answer is 1, and the scan resumes at the very next
  // byte.
  size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
  for (size_t i = 1; i < n; ++i) {
    if (at + i >= s.size() || (static_cast<unsigned char>(s[at + i]) & 0xC0) != 0x80) return 1;
  }
  return n;
}

class Screen {
 public:
  void Put(std::string ch) {
    auto& line = Line();
    // Cursor moves add no cells themselves; the gap is filled with spaces on the next write.
    // Writing at column 5 of an empty line makes six cells.
    if (line.size() < col_ + 1) line.resize(col_ + 1, " ");
    line[col_++] = std::move(ch);
  }
  void Forward(size_t n) { col_ += n; }
  void Back(size_t n) { col_ = n > col_ ? 0 : col_ - n; }
  void ToColumn(size_t c) { col_ = c; }
  void EraseToEnd() {
    // The cursor may stand beyond the line's last cell, and then there is nothing to erase.
    if (Line().size() > col_) Line().resize(col_);
  }
  void Return() { col_ = 0; }
  // The cursor on a new line: the text so far ends with a line end, even
  // while nothing stands on the new line.
  void LineFeed() {
    ++row_;
    col_ = 0;
    (void)Line();
  }
  // Moves to the next multiple of 8, from column 3 to 8 and from 8 to 16, and leaves the cells it
  // passes as they are.
  void Tab() { col_ = (col_ / 8 + 1) * 8; }

  std::string Text() const {
    std::string out;
    for (size_t r = 0; r < lines_.size(); ++r) {
      std::string line;
      for (const auto& ch : lines_[r]) line += ch;
      while (!line.empty() && line.back() == ' ') line.pop_back();
      out += line;
      if (r + 1 < lines_.size()) out += '\n';
    }
    return out;
  }

 private:
  std::vector<std::string>& Line() {
    if (lines_.size() <= row_) lines_.resize(row_ + 1);
    return lines_[row_];
  }

  std::vector<std::vector<std::string>> lines_;
  size_t row_ = 0;
  size_t col_ = 0;
};

// Applies the control sequence "ESC [ params final"; `params` without the
// private-mode "?".
void ApplyCsi(Screen& screen, const std::string& params, char final) {
  // A list such as "1;2" counts as no number, so the command falls back on its default.
  const bool given = !params.empty() && params.find_first_not_of("0123456789") == std::string::npos;
  const size_t n = given ? std::strtoul(params.c_str(), nullptr, 10) : 0;
  switch (final) {
    case 'C': screen.Forward(given && n > 0 ? n : 1); break;
    case 'D': screen.Back(given && n > 0 ? n : 1); break;
    // The sequence counts columns from 1 and `col_` from 0: "ESC [ 5 G" sets column 4.
    case 'G': screen.ToColumn(given && n > 0 ? n - 1 : 0); break;
    case 'K':
      if (!given || n == 0) screen.EraseToEnd();
      break;
    default: break;  // shown or hidden cursor, colours, other lines
  }
}

}  // namespace

std::string VisibleText(const std::string& bytes) {
  Screen screen;
  size_t i = 0;
  while (i < bytes.size()) {
    const char c = bytes[i];
    if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      // The first byte from 0x40 to 0x7e ends the sequence: "ESC [ 12 C" gives the parameters "12"
      // and the final byte 'C'.
      size_t end = i + 2;
      while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7e)) ++end;
      // A sequence cut off by the end of input is dropped, and the text before it is kept.
      if (end >= bytes.size()) break;
      ApplyCsi(screen, bytes.substr(i + 2, end - i - 2), bytes[end]);
      i = end + 1;
    } else if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == ']') {
      // A title or another operating-system command, up to BEL or ESC "\".
      size_t end = i + 2;
      while (end < bytes.size() && bytes[end] != '\x07' && bytes.compare(end, 2, "\x1b\\") != 0) ++end;
      i = end >= bytes.size() ? end : end + (bytes[end] == '\x07' ? 1 : 2);
    } else if (c == '\x1b') {
      // Taken as ESC and one more byte. When ESC is the last byte, `i` passes the end, which stops
      // the loop.
      i += 2;
    } else if (c == '\r') {
      screen.Return();
      ++i;
    } else if (c == '\n') {
      screen.LineFeed();
      ++i;
    } else if (c == '\t') {
      screen.Tab();
      ++i;
    } else if (c == '\b') {
      screen.Back(1);
      ++i;
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      ++i;
    } else {
      const size_t n = CharLength(bytes, i);
      screen.Put(bytes.substr(i, n));
      i += n;
    }
  }
  return screen.Text();
}

std::string SqueezeBlanks(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\t';
    // Tabs are stored as spaces, so looking for a space is enough to find a run of either.
    if (blank && !out.empty() && out.back() == ' ') continue;
    out += blank ? ' ' : c;
  }
  return out;
}

}  // namespace testsupport
