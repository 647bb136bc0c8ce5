#pragma once
// What the login and logout commands share with each other and with other
// commands.
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include "cli/command.h"
#include "jsonv/value.h"
#include "output/emit.h"
#include "output/table.h"

namespace config {
struct Config;
}

namespace cmd {

// The value of the command's text flag of that name; "" when the command has
// no such flag or it is not a text flag.
std::string ReadStringFlag(const cli::Command& c, std::string_view name);

// The language of the login and logout output: lang, else language, else zh.
std::string AuthOutputLang(const config::Config& cfg);

// The table both commands draw: a value that is not an object in its default
// text form; otherwise the message line and a key/value table of the rows
// `rows_of` makes of the object.
output::EmitResult RenderMessageTable(std::ostream& w, const jsonv::Value& data, const std::string& message,
                                      const std::function<output::KVPairs(const jsonv::Value&)>& rows_of);

// The default texts of a list's items joined by ", ".
std::string JoinItems(const jsonv::Array& items);

}  // namespace cmd
