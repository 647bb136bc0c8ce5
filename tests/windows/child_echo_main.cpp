// A child program for the Windows child-process tests: writes its arguments
// (after the program name) one per line in brackets to standard output, its
// working folder to standard error, and exits with the status that the
// environment variable CHILD_EXIT names (0 when unset).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) std::printf("[%s]\n", argv[i]);
  char dir[4096];
  if (GetCurrentDirectoryA(sizeof dir, dir) > 0) std::fprintf(stderr, "cwd=%s\n", dir);
  const char* secret = std::getenv("VORN_PAT");
  std::fprintf(stderr, "secret=%s\n", secret != nullptr ? secret : "(none)");
  const char* code = std::getenv("CHILD_EXIT");
  return code != nullptr ? std::atoi(code) : 0;
}
