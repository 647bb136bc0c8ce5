// The frame every command runs in: version, help, parser errors, error output
// and the broken-configuration rule.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/vorn_process.h"

namespace {

using testsupport::VornEnv;

TEST(Frame, VersionPrintsAndCreatesNothing) {
  // The last two lists put the flag after a command name: the version must still be printed in
  // place of that command's own output. Each list gets a new VornEnv, so a .vorn or .cache folder
  // left by one run can't affect the check of the next.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--version"}, {"-v"}, {"--version", "--debug"}, {"help", "-v"}, {"completion", "bash", "--version"}}) {
    VornEnv env;
    auto r = env.Run(args);
    EXPECT_EQ(r.exit_code, 0) << args[0];
    EXPECT_EQ(r.out, "V1.0.0\n") << args[0];
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(std::filesystem::exists(env.home() / ".vorn"));
    EXPECT_FALSE(std::filesystem::exists(env.home() / ".cache"));
  }
}

TEST(Frame, NoCommandPrintsHelp) {
  VornEnv env;
  auto r = env.Run({});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find("VORN Cloud CLI -- command-line interface for VORN Cloud platform."), std::string::npos);
  EXPECT_NE(r.out.find("Usage:"), std::string::npos);
}

TEST(Frame, ParserErrorsExitOne) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"nope"}, "Error: unknown command \"nope\" for \"vorn\"\n"},
      {{"--no-such-flag"}, "Error: unknown flag: --no-such-flag\n"},
      {{"--output"}, "Error: flag needs an argument: --output\n"},
  };
  // The whole of stderr is compared, so usage text added after the error line would fail here too.
  for (const auto& c : cases) {
    VornEnv env;
    auto r = env.Run(c.args);
    EXPECT_EQ(r.exit_code, 1) << c.args[0];
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
}

TEST(Frame, BrokenConfigFailsCommandsButNotVersionOrHelpFlag) {
  VornEnv env;
  // The bracket is never closed, so the file is not valid YAML and can't be parsed.
  env.WriteConfig("lang: [unclosed\n");
  // Kept for the last check: none of the four runs may rewrite or repair the broken file.
  const std::string bytes = env.ReadConfig();

  auto r = env.Run({});
  EXPECT_EQ(r.exit_code, 7);
  EXPECT_EQ(r.out, "");
  // rfind with position 0 can match only at the start, so this is a prefix test; the parser's own
  // detail after it is left open.
  EXPECT_EQ(r.err.rfind("Error: Internal system error: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("\nbusiness_code: 99999\nhint: Retry or contact support\n"), std::string::npos) << r.err;

  // Help as a command needs the configuration and fails, while the --help flag below gets by
  // without it.
  auto help_cmd = env.Run({"help"});
  EXPECT_EQ(help_cmd.exit_code, 7);

  auto v = env.Run({"--version"});
  EXPECT_EQ(v.exit_code, 0);
  EXPECT_EQ(v.out, "V1.0.0\n");

  auto h = env.Run({"--help"});
  EXPECT_EQ(h.exit_code, 0);
  EXPECT_NE(h.out.find("Usage:"), std::string::npos);

  EXPECT_EQ(env.ReadConfig(), bytes);
}

TEST(Frame, ErrorOutputFollowsTheFormat) {
  VornEnv env;
  env.WriteConfig("lang: [unclosed\n");

  auto json = env.Run({"--output", "json"});
  EXPECT_EQ(json.exit_code, 7);
  EXPECT_EQ(json.err, "");
  EXPECT_NE(json.out.find("\"business_code\": 99999"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"exit_code\": 7"), std::string::npos);
  EXPECT_NE(json.out.find("\"message\": \"Internal system error\""), std::string::npos);
  EXPECT_NE(json.out.find("\"type\": \"service_error\""), std::string::npos);
  // Pins the layout as well as the content: two-space indentation, with "data" first and "error"
  // first inside it.
  EXPECT_EQ(json.out.rfind("{\n  \"data\": {\n    \"error\": ", 0), 0u) << json.out;

  auto nd = env.Run({"--output", "ndjson"});
  EXPECT_EQ(nd.exit_code, 7);
  // Two newlines mean two records: the error object, then the closing summary.
  ASSERT_EQ(std::count(nd.out.begin(), nd.out.end(), '\n'), 2) << nd.out;
  EXPECT_EQ(nd.out.rfind("{\"error\":", 0), 0u) << nd.out;
  EXPECT_NE(nd.out.find("\n{\"status\":\"end\",\"summary\":{\"failed\":1,\"success\":0,\"total\":1}}\n"),
            std::string::npos)
      << nd.out;

  // Format names are case-sensitive: "JSON" is not taken as json but gets plain text on stderr, as
  // "yaml" and "table" do.
  for (const char* other : {"JSON", "yaml", "table"}) {
    auto r = env.Run({"--output", other});
    EXPECT_EQ(r.exit_code, 7) << other;
    EXPECT_EQ(r.out, "") << other;
    EXPECT_EQ(r.err.rfind("Error: Internal system error: ", 0), 0u) << other;
  }
}

TEST(Frame, BashCompletionCompletesCommandNames) {
  VornEnv env;
  std::string dir = std::filesystem::path(testsupport::VornBinary()).parent_path().string();
  // Sets by hand what bash would set on Tab: COMP_CWORD=1 selects "con" from (vorn con). "config"
  // matches it, "completion" does not, as it starts with "com".
  std::string script =
      "source <(vorn completion bash)\n"
      "COMP_WORDS=(vorn con); COMP_CWORD=1; __vorn_complete; printf '%s\\n' \"${COMPREPLY[@]}\"\n";
  // The binary's own folder comes first in PATH, so the script's vorn is the one under test; the
  // two --no flags keep startup files from changing the result.
  auto r = testsupport::RunProgram({"/bin/bash", "--norc", "--noprofile", "-c", script},
                                   {{"HOME", env.home().string()}, {"PATH", dir + ":/usr/bin:/bin"}}, "",
                                   testsupport::kRunLimit);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "config\n");
}

}  // namespace
