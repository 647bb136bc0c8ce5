#pragma once
// Pieces the `vorn config` commands share, and their table renderers (apart
// so tests reach them).
#include <initializer_list>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "cli/command.h"
#include "codes/cli_error.h"
#include "jsonv/value.h"
#include "output/emit.h"

namespace cmd {

// A payload map of the given members.
jsonv::Value TextMap(std::initializer_list<std::pair<const char*, jsonv::Value>> members);

// `config show`'s table: every key of the payload map in byte order, the
// values in their default text form, under a KEY/VALUE header.
output::EmitResult RenderConfigShowTable(std::ostream& w, const jsonv::Value& data);

// The language a `config language` run asks for: none for the query form.
// Errors: 2 (unreadable --json), 90001 (not a text), 90002 (not zh or en).
tl::expected<std::optional<std::string>, codes::Error> ResolveConfigLanguage(const cli::Command& command,
                                                                             const std::vector<std::string>& args);

// `config language`'s table: the previous and current language with their
// names and the switch line (set form), or the current language (query form).
output::EmitResult RenderConfigLanguageTable(std::ostream& w, const jsonv::Value& data);

// "English" for "en", "简体中文" for any other code.
std::string LanguageName(const std::string& code);

}  // namespace cmd
