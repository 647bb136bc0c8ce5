// One FlagDef list gives both the parser's flags and the schema parameters;
// the markers keep a flag out of the schema and a parameter out of the flags.
#include <gtest/gtest.h>

#include "cmd/flag_def.h"

namespace {

// Each entry exercises a different part of a definition: a positional parameter, a plain text
// flag, a schema default, a flag default, a type override, a renamed parameter, a hidden flag. The
// order matters, because the parameter test below reads its results by index.
std::vector<cmd::FlagDef> Defs() {
  using cmd::FlagKind;
  using cmd::Shown;
  return {
      {.name = "id", .shown = Shown::ParameterOnly, .required = true, .description = "Positional id"},
      {.name = "name", .shorthand = "n", .help = "Name filter", .example = "demo"},
      {.name = "all", .shorthand = "a", .kind = FlagKind::Bool, .help = "All", .schema_default = jsonv::Value(false)},
      {.name = "limit", .kind = FlagKind::Int, .help = "Limit", .int_default = 7},
      {.name = "tag",
       .kind = FlagKind::StringArray,
       .help = "Tag, repeatable",
       .type = "string",
       .description = "Tag",
       .enum_values = {"x", "y"}},
      {.name = "show-all", .kind = FlagKind::Bool, .help = "Show all", .param_name = "show_all"},
      {.name = "mode", .help = "Mode", .text_default = "PAT"},
      {.name = "legacy", .help = "Old name", .hidden = true, .shown = Shown::FlagOnly},
  };
}

TEST(FlagDef, RegistersEveryFlagOfItsKind) {
  cli::FlagSet f;
  cmd::AddFlags(f, Defs());
  EXPECT_EQ(f.Lookup("id"), nullptr);  // a parameter only
  struct Case {
    const char* name;
    cli::FlagType type;
    const char* shorthand;
    bool hidden;
  } cases[] = {
      {"name", cli::FlagType::String, "n", false},   {"all", cli::FlagType::Bool, "a", false},
      {"limit", cli::FlagType::Int, "", false},      {"tag", cli::FlagType::StringArray, "", false},
      {"show-all", cli::FlagType::Bool, "", false},  {"mode", cli::FlagType::String, "", false},
      {"legacy", cli::FlagType::String, "", true},
  };
  // Eight definitions less the parameter-only "id" leave seven flags. The loop finds missing or
  // wrong flags; only this size check finds an extra one.
  ASSERT_EQ(f.All().size(), std::size(cases));
  for (const auto& c : cases) {
    const cli::Flag* flag = f.Lookup(c.name);
    ASSERT_NE(flag, nullptr) << c.name;
    EXPECT_EQ(flag->type, c.type) << c.name;
    EXPECT_EQ(flag->shorthand, c.shorthand) << c.name;
    EXPECT_EQ(flag->hidden, c.hidden) << c.name;
  }
  EXPECT_EQ(f.Lookup("limit")->default_int, 7);
  // text_default is what the parser falls back to for a text flag, as int_default is for a number.
  EXPECT_EQ(f.Lookup("mode")->default_string, "PAT");
  EXPECT_EQ(f.Lookup("name")->usage, "Name filter");
}

TEST(FlagDef, GivesTheParametersInListOrderWithTheSchemaWords) {
  std::vector<schema::Parameter> ps = cmd::Parameters(Defs());
  std::vector<std::string> names;
  for (const auto& p : ps) names.push_back(p.name);
  // "legacy" is missing because it is a flag only, and show-all appears under its param_name,
  // show_all.
  EXPECT_EQ(names, (std::vector<std::string>{"id", "name", "all", "limit", "tag", "show_all", "mode"}));

  // "id" sets neither a kind nor a type, so it is described as a string.
  EXPECT_EQ(ps[0].type, "string");
  EXPECT_TRUE(ps[0].required);
  EXPECT_EQ(ps[0].description, "Positional id");
  EXPECT_EQ(ps[1].description, "Name filter");  // the help when the schema has no words of its own
  EXPECT_EQ(ps[1].example, "demo");
  EXPECT_EQ(ps[2].type, "boolean");
  EXPECT_EQ(ps[2].default_value, jsonv::Value(false));
  EXPECT_EQ(ps[3].type, "integer");
  EXPECT_TRUE(ps[3].default_value.is_null());  // the flag's default is not the schema's unless given
  // The explicit type wins over the kind: the parser collects a list of tags, but the schema shows
  // a single string. Its description likewise replaces the help "Tag, repeatable".
  EXPECT_EQ(ps[4].type, "string");
  EXPECT_EQ(ps[4].description, "Tag");
  EXPECT_EQ(ps[4].enum_values, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(ps[5].type, "boolean");
}

// The two paging definitions are added after the given list, so "name" stays at index 0, page is 1
// and page-size is 2.
TEST(FlagDef, PagingPairFollowsTheList) {
  std::vector<cmd::FlagDef> defs = cmd::WithPagingDefs({{.name = "name"}}, "Page number (default 1)");
  cli::FlagSet f;
  cmd::AddFlags(f, defs);
  EXPECT_EQ(f.Lookup("page")->default_int, 1);
  // The text passed in reaches only the schema. The flag keeps its short usage, without the
  // default.
  EXPECT_EQ(f.Lookup("page")->usage, "Page number");
  EXPECT_EQ(f.Lookup("page-size")->default_int, 20);
  EXPECT_EQ(f.Lookup("page-size")->usage, "Page size (max 200)");
  std::vector<schema::Parameter> ps = cmd::Parameters(defs);
  // Stops the test on a wrong size, since the indexes below would read past the end.
  ASSERT_EQ(ps.size(), 3u);
  EXPECT_EQ(ps[1].description, "Page number (default 1)");
  // Unlike "limit" above, the paging pair gives its defaults to the schema as well, so 1 and 20
  // appear on both sides.
  EXPECT_EQ(ps[1].default_value, jsonv::Value(1));
  EXPECT_EQ(ps[2].name, "page-size");
  EXPECT_EQ(ps[2].description, "Page size (default 20, max 200)");
  EXPECT_EQ(ps[2].default_value, jsonv::Value(20));
}

}  // namespace
