// Whole command lines run in-process through cmd::Main over string streams:
// the exit code, and every byte of output on the streams handed in.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "cmd/root.h"
#include "jsonv/json.h"
#include "support/home_fixture.h"

namespace {

// Runs with a temporary home, so the config a test writes and the history a command leaves behind
// stay inside the fixture.
class MainRun : public testsupport::TempHome {
 protected:
  struct Result {
    int code = 0;
    std::string out;
    std::string err;
  };
  Result Run(const std::vector<std::string>& args, const std::string& input = "") {
    std::istringstream in(input);
    std::ostringstream out, err;
    Result r;
    r.code = cmd::Main(args, cmd::Streams(in, out, err));
    r.out = out.str();
    r.err = err.str();
    return r;
  }
  // The database file's existence stands for a record having been written; its rows are not read.
  bool HistoryWritten() const { return std::filesystem::exists(home_ + "/.cache/vorn/history.db"); }
};

TEST_F(MainRun, VersionEndsAtOnceWithoutARecord) {
  // Unclosed YAML makes "data pwd" end with code 7 in the next test, so code 0 here shows that
  // --version is answered before the config is loaded.
  WriteConfig("lang: [unclosed\n");  // not read
  Result r = Run({"data", "pwd", "--version"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "V1.0.0\n");
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(HistoryWritten());
}

TEST_F(MainRun, ResultsAndErrorsGoToTheGivenStreams) {
  // Where an error goes depends on the output format: with default_output json it is written to
  // the output stream, as in the third row, otherwise as text to the error stream.
  struct Case {
    std::string config;
    std::vector<std::string> args;
    int code;
    std::string out_has;  // "" for no output
    std::string err_begins;
  } cases[] = {
      {"data_cwd: /Files/x\n", {"data", "pwd"}, 0, "/Files/x\n", ""},
      {"data_cwd: /Files/x\n", {"data", "pwd", "--output", "json"}, 0, "\"path\": \"/Files/x\"", ""},
      {"default_output: json\n", {"config", "get", "nope"}, 7, "\"business_code\": 99999", ""},
      {"lang: en\n", {"config", "get", "nope"}, 7, "", "Error: Internal system error: unknown config key: nope\n"},
      {"lang: [unclosed\n", {"data", "pwd"}, 7, "", "Error: Internal system error: "},
      {"", {"nope"}, 1, "", "Error: unknown command \"nope\" for \"vorn\""},
      {"", {"data", "pwd", "--schema"}, 0, "\"command\": \"data pwd\"", ""},
  };
  for (const auto& c : cases) {
    // The rows share one home, so the config is written anew before each run.
    WriteConfig(c.config);
    Result r = Run(c.args);
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    EXPECT_EQ(r.code, c.code) << line << r.err;
    // Needs its own branch because find("") succeeds on any text and would prove nothing.
    if (c.out_has.empty()) {
      EXPECT_EQ(r.out, "") << line;
    } else {
      EXPECT_NE(r.out.find(c.out_has), std::string::npos) << line << r.out;
    }
    // Compares the beginning; an empty err_begins matches whatever was written.
    EXPECT_EQ(r.err.rfind(c.err_begins, 0), 0u) << line << r.err;
  }
  EXPECT_TRUE(HistoryWritten());
}

}  // namespace
