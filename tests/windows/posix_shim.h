#pragma once
// The few C library calls of POSIX that the unit tests use to set up their
// cases, on Windows (forced into every unit test file of the Windows build).
#include <direct.h>
#include <io.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

// An empty value removes the variable on Windows: there are no empty ones.
inline int setenv(const char* name, const char* value, int overwrite) {
  if (overwrite == 0 && std::getenv(name) != nullptr) return 0;
  return _putenv_s(name, value) == 0 ? 0 : -1;
}
inline int unsetenv(const char* name) { return _putenv_s(name, "") == 0 ? 0 : -1; }
inline std::tm* localtime_r(const std::time_t* t, std::tm* out) { return localtime_s(out, t) == 0 ? out : nullptr; }
inline std::tm* gmtime_r(const std::time_t* t, std::tm* out) { return gmtime_s(out, t) == 0 ? out : nullptr; }
inline char* mkdtemp(char* tmpl) {
  if (_mktemp_s(tmpl, std::strlen(tmpl) + 1) != 0 || _mkdir(tmpl) != 0) return nullptr;
  return tmpl;
}
// No FIFOs on Windows.
inline int mkfifo(const char*, int) {
  errno = ENOSYS;
  return -1;
}
