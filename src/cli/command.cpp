// The command tree, the argument checks and Go-style quoting.
#include <cstdio>
#include <iostream>

#include <utf8proc.h>

#include "cli/command.h"

namespace cli {

Command* Command::AddCommand(std::unique_ptr<Command> child) {
  child->parent_ = this;
  children_.push_back(std::move(child));
  return children_.back().get();
}

Command* Command::FindChild(std::string_view name_or_alias) const {
  if (name_or_alias.empty()) return nullptr;
  for (const auto& c : children_)
    if (c->Name() == name_or_alias) return c.get();
  for (const auto& c : children_)
    for (const auto& a : c->aliases)
      if (a == name_or_alias) return c.get();
  return nullptr;
}

Command* Command::Root() {
  Command* c = this;
  while (c->parent_) c = c->parent_;
  return c;
}

std::string Command::Name() const {
  auto end = use.find(' ');
  return use.substr(0, end);
}

std::string Command::CommandPath() const {
  return parent_ ? parent_->CommandPath() + " " + Name() : Name();
}

std::ostream& Command::Out() const {
  const Command* c = this;
  while (c->parent_) c = c->parent_;
  return c->out_ ? *c->out_ : std::cout;
}

ArgsCheck NoArgs() {
  return [](const Command& cmd, const std::vector<std::string>& args) -> std::optional<std::string> {
    if (args.empty()) return std::nullopt;
    return "unknown command " + Quote(args[0]) + " for " + Quote(cmd.CommandPath());
  };
}

ArgsCheck ArbitraryArgs() {
  return [](const Command&, const std::vector<std::string>&) -> std::optional<std::string> { return std::nullopt; };
}

ArgsCheck ExactArgs(int n) {
  return [n](const Command&, const std::vector<std::string>& args) -> std::optional<std::string> {
    if (static_cast<int>(args.size()) == n) return std::nullopt;
    return "accepts " + std::to_string(n) + " arg(s), received " + std::to_string(args.size());
  };
}

ArgsCheck MaximumNArgs(int n) {
  return [n](const Command&, const std::vector<std::string>& args) -> std::optional<std::string> {
    if (static_cast<int>(args.size()) <= n) return std::nullopt;
    return "accepts at most " + std::to_string(n) + " arg(s), received " + std::to_string(args.size());
  };
}

ArgsCheck MinimumNArgs(int n) {
  return [n](const Command&, const std::vector<std::string>& args) -> std::optional<std::string> {
    if (static_cast<int>(args.size()) >= n) return std::nullopt;
    return "requires at least " + std::to_string(n) + " arg(s), only received " + std::to_string(args.size());
  };
}

namespace {

// Go prints letters, marks, numbers, punctuation, symbols and the ASCII space
// as they are.
bool Printable(utf8proc_int32_t cp) {
  if (cp == ' ') return true;
  switch (utf8proc_category(cp)) {
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_CO:
    case UTF8PROC_CATEGORY_CN:
      return false;
    default:
      return true;
  }
}

std::string Hex(const char* fmt, unsigned v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

}  // namespace

std::string Quote(std::string_view text) {
  std::string out = "\"";
  size_t i = 0;
  while (i < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      ++i;
      switch (b) {
        case '\a': out += "\\a"; continue;
        case '\b': out += "\\b"; continue;
        case '\f': out += "\\f"; continue;
        case '\n': out += "\\n"; continue;
        case '\r': out += "\\r"; continue;
        case '\t': out += "\\t"; continue;
        case '\v': out += "\\v"; continue;
        case '\\': out += "\\\\"; continue;
        case '"': out += "\\\""; continue;
        default: break;
      }
      if (b < 0x20 || b == 0x7f) out += Hex("\\x%02x", b);
      else out += static_cast<char>(b);
      continue;
    }
    utf8proc_int32_t cp = 0;
    auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i),
                              static_cast<utf8proc_ssize_t>(text.size() - i), &cp);
    if (n <= 0) {  // not UTF-8: one byte at a time
      out += Hex("\\x%02x", b);
      ++i;
      continue;
    }
    if (Printable(cp)) out.append(text.substr(i, static_cast<size_t>(n)));
    else if (cp < 0x10000) out += Hex("\\u%04x", static_cast<unsigned>(cp));
    else out += Hex("\\U%08x", static_cast<unsigned>(cp));
    i += static_cast<size_t>(n);
  }
  return out + "\"";
}

}  // namespace cli
