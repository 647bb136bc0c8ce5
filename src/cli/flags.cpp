// Flag sets, flag lookup along the command tree and typed flag values.
#include <algorithm>
#include <charconv>
#include <string>

#include "cli/command.h"
#include "cli/internal.h"
#include "text/quote.h"
#include "text/text_util.h"

namespace cli {
namespace {

// Stores flags, finds them by name or shorthand, and turns command-line text into typed values. A
// FlagSet holds each flag behind a unique_ptr, so the references handed out on creation stay valid
// as more are added. Command lookups search the command's own sets and then climb through the
// ancestors' persistent ones, and the getters, the visible list and the change test all go through
// that lookup. SetFlag writes the parsed state into the flag and notes its name on the command;
// Reset undoes the flag's part.
Flag& Add(std::vector<std::unique_ptr<Flag>>& flags, std::string name, std::string shorthand, FlagType type,
          std::string usage) {
  auto f = std::make_unique<Flag>();
  f->name = std::move(name);
  f->shorthand = std::move(shorthand);
  f->type = type;
  f->usage = std::move(usage);
  flags.push_back(std::move(f));
  return *flags.back();
}

std::string JoinArray(const std::vector<std::string>& values) {
  std::string out = "[";
  // The comma goes before every element but the first, so {"a", "b"} gives "[a,b]".
  for (size_t i = 0; i < values.size(); ++i) out += (i ? "," : "") + values[i];
  return out + "]";
}

}  // namespace

Flag& FlagSet::Bool(std::string name, std::string shorthand, bool def, std::string usage) {
  Flag& f = Add(flags_, std::move(name), std::move(shorthand), FlagType::Bool, std::move(usage));
  f.default_bool = f.bool_value = def;
  if (def) f.default_text = "true";
  return f;
}

Flag& FlagSet::String(std::string name, std::string shorthand, std::string def, std::string usage) {
  Flag& f = Add(flags_, std::move(name), std::move(shorthand), FlagType::String, std::move(usage));
  // The help text has to be made before the next line moves def away.
  if (!def.empty()) f.default_text = text::Quote(def);
  f.default_string = f.string_value = std::move(def);
  return f;
}

Flag& FlagSet::Int(std::string name, std::string shorthand, int64_t def, std::string usage) {
  Flag& f = Add(flags_, std::move(name), std::move(shorthand), FlagType::Int, std::move(usage));
  f.default_int = f.int_value = def;
  // A zero default leaves the text empty, and help then prints no "(default ...)" part.
  if (def != 0) f.default_text = std::to_string(def);
  return f;
}

Flag& FlagSet::StringArray(std::string name, std::string shorthand, std::vector<std::string> def,
                           std::string usage) {
  Flag& f = Add(flags_, std::move(name), std::move(shorthand), FlagType::StringArray, std::move(usage));
  if (!def.empty()) f.default_text = JoinArray(def);
  f.default_array = f.array_value = std::move(def);
  return f;
}

Flag* FlagSet::Lookup(std::string_view name) const {
  for (const auto& f : flags_)
    if (f->name == name) return f.get();
  return nullptr;
}

Flag* FlagSet::LookupShorthand(std::string_view shorthand) const {
  // Flags without a shorthand store an empty string, so an empty search would otherwise match the
  // first of them.
  if (shorthand.empty()) return nullptr;
  for (const auto& f : flags_)
    if (f->shorthand == shorthand) return f.get();
  return nullptr;
}

void FlagSet::Reset() {
  for (auto& f : flags_) {
    // Clearing this matters beyond reporting: SetFlag reads it to decide whether a repeatable flag
    // still holds its default.
    f->changed = false;
    f->bool_value = f->default_bool;
    f->int_value = f->default_int;
    f->string_value = f->default_string;
    f->array_value = f->default_array;
  }
}

Flag* Command::LookupFlag(std::string_view name) const {
  // An ancestor's local flags are not consulted, since only persistent sets are searched on the
  // way up. The climb starts at this command, so its own persistent flags beat inherited ones.
  if (Flag* f = local_.Lookup(name)) return f;
  for (const Command* c = this; c; c = c->parent_)
    if (Flag* f = c->persistent_.Lookup(name)) return f;
  return nullptr;
}

Flag* Command::LookupShorthandFlag(std::string_view shorthand) const {
  if (Flag* f = local_.LookupShorthand(shorthand)) return f;
  for (const Command* c = this; c; c = c->parent_)
    if (Flag* f = c->persistent_.LookupShorthand(shorthand)) return f;
  return nullptr;
}

std::vector<Flag*> Command::VisibleFlags() const {
  std::vector<Flag*> out;
  // A flag is kept only if looking up its name leads back to that same object. With --output
  // declared on both the root and this command, the nearer one is listed and the other dropped.
  auto add = [&](const FlagSet& set) {
    for (const auto& f : set.All())
      if (LookupFlag(f->name) == f.get()) out.push_back(f.get());
  };
  add(local_);
  for (const Command* c = this; c; c = c->parent_) add(c->persistent_);
  return out;
}

std::string Command::GetString(std::string_view name) const {
  Flag* f = LookupFlag(name);
  // The flag's type is not checked. Asking for the text of an Int flag gives an empty string,
  // because parsing an Int fills int_value alone.
  return f ? f->string_value : std::string();
}

bool Command::GetBool(std::string_view name) const {
  Flag* f = LookupFlag(name);
  return f && f->bool_value;
}

int64_t Command::GetInt(std::string_view name) const {
  Flag* f = LookupFlag(name);
  return f ? f->int_value : 0;
}

std::vector<std::string> Command::GetStringArray(std::string_view name) const {
  Flag* f = LookupFlag(name);
  return f ? f->array_value : std::vector<std::string>();
}

bool Command::Changed(std::string_view name) const {
  Flag* f = LookupFlag(name);
  return f && f->changed;
}

namespace detail {

std::string FlagDisplayName(const Flag& flag) {
  return (flag.shorthand.empty() ? "" : "-" + flag.shorthand + ", ") + "--" + flag.name;
}

tl::expected<void, std::string> SetFlag(Command& cmd, Flag& flag, std::string_view value) {
  auto invalid = [&](std::string_view why) {
    return tl::unexpected("invalid argument " + text::Quote(value) + " for " + text::Quote(FlagDisplayName(flag)) +
                          " flag: " + std::string(why));
  };
  switch (flag.type) {
    case FlagType::Bool: {
      auto b = text::ParseBoolWord(value);
      if (!b) return invalid("not a boolean (use true or false)");
      flag.bool_value = *b;
      break;
    }
    case FlagType::Int: {
      std::string_view digits = value;
      // from_chars takes a leading minus but no plus, so one plus is stripped by hand: "+5"
      // becomes 5. The check that follows refuses "+-5", which would otherwise be read as -5.
      if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
        if (!digits.empty() && digits.front() == '-') return invalid("not an integer");
      }
      if (digits.empty()) return invalid("not an integer");
      int64_t n = 0;
      auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
      if (ec == std::errc::result_out_of_range) return invalid("value out of range");
      // from_chars stops at the first character it cannot use and still reports success, so "12x"
      // is caught by comparing end with the end of the text.
      if (ec != std::errc() || end != digits.data() + digits.size()) return invalid("not an integer");
      flag.int_value = n;
      break;
    }
    case FlagType::String:
      flag.string_value = std::string(value);
      break;
    case FlagType::StringArray:
      // The first use replaces the default; later uses add to it.
      if (!flag.changed) flag.array_value.clear();
      flag.array_value.emplace_back(value);
      break;
  }
  // Reached only once the value was accepted; bad text returns earlier and leaves the flag and the
  // order list as they were.
  flag.changed = true;
  auto& order = ParserAccess::ChangedOrder(cmd);
  // A repeated flag keeps its first place: giving a, b, then a again records a, b.
  if (std::find(order.begin(), order.end(), flag.name) == order.end()) order.push_back(flag.name);
  return {};
}

}  // namespace detail
}  // namespace cli
