// The completion scripts in the real shells. The test binary doubles as the
// completed program: started with CLI_TEST_COMPLETION_DRIVER=1 it runs the
// demo tree on its arguments instead of the tests.
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include <gtest/gtest.h>

#include "cli/command.h"
#include "support/temp_dir.h"
#include "tree.h"

namespace fs = std::filesystem;

namespace {

// The constructor of this global runs before main, so in driver mode the process answers as `demo`
// and ends before any test starts. Without the variable it returns at once and the tests run as
// usual.
struct Driver {
  Driver() {
    const char* on = std::getenv("CLI_TEST_COMPLETION_DRIVER");
    if (!on || std::string(on) != "1") return;
    // main's argv is not available yet, so the arguments come from /proc, where each one ends with
    // a NUL byte. Empty ones survive: "demo\0project\0\0" splits into "demo", "project" and "",
    // and that last empty word is what asks for the next candidates.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> args;
    for (std::string a; std::getline(in, a, '\0');) args.push_back(a);
    if (!args.empty()) args.erase(args.begin());
    auto t = clitest::BuildTree();
    auto res = cli::Execute(*t->root, args, std::cout);
    // _exit neither flushes streams nor runs destructors, so output still buffered would be lost
    // without this.
    std::cout.flush();
    _exit(res.result ? 0 : 1);
  }
} driver;

// Returns what the command writes to standard output. The exit status is dropped and a failed
// start gives an empty string, so callers add 2>&1 to make a shell's error messages show up in the
// comparison.
std::string Capture(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  pclose(p);
  return out;
}

// `command -v` prints something only for a command the shell can find.
bool Have(const std::string& shell) { return Capture("command -v " + shell + " 2>/dev/null") != ""; }

class ShellCompletion : public testsupport::TempDirTest {
 protected:
  // The scripts call the program by its name, so a small `demo` wrapper is put in the temporary
  // directory. It sets the driver variable and replaces itself with this test binary, passing the
  // arguments on unchanged.
  void SetUp() override {
    std::ofstream w(dir_ / "demo");
    w << "#!/bin/sh\nCLI_TEST_COMPLETION_DRIVER=1 exec '" << fs::read_symlink("/proc/self/exe").string()
      << "' \"$@\"\n";
    // Closed here so that the text is written out before a shell runs the file.
    w.close();
    fs::permissions(dir_ / "demo", fs::perms::owner_all);
  }

  // Writes the script for `shell` and returns its path.
  std::string Script(const std::string& shell) {
    auto t = clitest::BuildTree();
    std::ostringstream out;
    EXPECT_TRUE(cli::Execute(*t->root, {"completion", shell}, out).result);
    fs::path p = dir_ / ("script." + shell);
    // The temporary stream closes at the end of the statement, so the file is complete when its
    // path is returned.
    std::ofstream(p) << out.str();
    return p.string();
  }
  // Puts the wrapper's directory first in PATH, so that `demo` means the wrapper even if another
  // program has that name.
  std::string Env() const { return "env PATH='" + dir_.string() + "':\"$PATH\" "; }

  // Runs the bash completion function for a line typed up to its end.
  std::string Bash(const std::string& line, bool with_bash_completion) {
    std::string setup = with_bash_completion ? "source /usr/share/bash-completion/bash_completion; " : "";
    // Sets by hand the variables that bash fills in when Tab is pressed. `read` drops a trailing
    // blank, so an empty word is appended for a line that ends in one: "demo project " becomes
    // demo, project and '', with COMP_CWORD 2. The function then gets the command, the current
    // word and the previous word, as bash would pass them.
    std::string prog = setup + "source '" + Script("bash") + "'; " +
                       "COMP_LINE='" + line + "'; COMP_POINT=${#COMP_LINE}; " +
                       "read -ra COMP_WORDS <<<\"$COMP_LINE\"; " +
                       "[[ $COMP_LINE == *' ' ]] && COMP_WORDS+=(''); " +
                       "COMP_CWORD=$((${#COMP_WORDS[@]}-1)); " +
                       "__demo_complete demo \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD-1]}\"; " +
                       "printf '%s\\n' \"${COMPREPLY[@]}\"";
    return Capture(Env() + "bash --norc --noprofile -c '" + Escape(prog) + "' 2>&1");
  }

  // Prepares text for a single-quoted shell argument. A quote cannot be escaped inside such an
  // argument, so each one closes it, adds a literal quote and opens it again: it's becomes
  // it'\''s.
  static std::string Escape(const std::string& s) {
    std::string out;
    for (char ch : s) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return out;
  }

  const fs::path dir_ = tmp_.path();
};

TEST_F(ShellCompletion, Bash) {
  if (!Have("bash")) GTEST_SKIP() << "bash not installed";
  // The script has to work both with the bash-completion library loaded and without it; if the
  // library is not installed, just that half is skipped.
  for (bool lib : {true, false}) {
    if (lib && !fs::exists("/usr/share/bash-completion/bash_completion")) continue;
    EXPECT_EQ(Bash("demo con", lib), "config\n") << lib;
    EXPECT_EQ(Bash("demo --output json proj", lib), "project\n") << lib;
    EXPECT_EQ(Bash("demo project ", lib), "ls\nswitch\n") << lib;
    EXPECT_EQ(Bash("demo project ls --pa", lib), "--page\n--page-size\n") << lib;
    // printf prints its format once even without values, so an empty reply reads back as a single
    // newline.
    EXPECT_EQ(Bash("demo --output ", lib), "\n") << lib;  // nothing: bash completes file names
  }
}

TEST_F(ShellCompletion, Zsh) {
  if (!Have("zsh")) GTEST_SKIP() << "zsh not installed";
  // compadd and _files only work inside a completion widget: stand-ins print
  // what they are given.
  auto zsh = [&](const std::string& words) {
    std::string prog = "compdef() { :; }; compadd() { while [[ $1 != -- ]]; do shift; done; shift; print -l -- \"$@\"; }; "
                       "_files() { print FILES; }; source '" + Script("zsh") + "'; words=(" + words +
                       "); CURRENT=${#words}; _demo";
    return Capture(Env() + "zsh -f -c '" + Escape(prog) + "' 2>&1");
  };
  EXPECT_EQ(zsh("demo con"), "config\n");
  EXPECT_EQ(zsh("demo project ''"), "ls\nswitch\n");
  // In `workflow info`, -v takes a text value, so the script falls back to file names.
  EXPECT_EQ(zsh("demo workflow info -v ''"), "FILES\n");
}

TEST_F(ShellCompletion, Fish) {
  if (!Have("fish")) GTEST_SKIP() << "fish not installed";
  auto fish = [&](const std::string& line) {
    std::string prog = "source '" + Script("fish") + "'; complete -C '" + line + "'";
    return Capture(Env() + "fish --no-config -c \"" + prog + "\" 2>&1");
  };
  EXPECT_EQ(fish("demo con"), "config\tManage configuration\n");
  EXPECT_EQ(fish("demo project l"), "ls\tList projects\n");
  EXPECT_EQ(fish("demo project ls --pa"), "--page\tPage number\n--page-size\tPage size\n");
}

}  // namespace
