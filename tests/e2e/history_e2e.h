/*
 * Reads recorded rows back through history::Store and turns a run's output into lines and JSON
 * values to compare. Rows and JSON report trouble as a non-fatal failure and return an empty
 * value, so the calling test goes on. Int returns -1 for a missing or non-numeric field.
 */
#pragma once
// What the history's end-to-end tests share: the rows of a history file, and
// the texts of a run taken apart.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "history/store.h"
#include "jsonv/json.h"
#include "support/vorn_process.h"

namespace historytest {

using testsupport::VornEnv;

inline std::vector<history::Record> Rows(const VornEnv& env) {
  // Opening the store could create the file, and a test may check afterwards that none exists.
  if (!std::filesystem::exists(env.history_path())) return {};
  auto store = history::Store::Open(env.history_path().string());
  if (!store) {
    ADD_FAILURE() << store.error().message;
    return {};
  }
  auto rows = store->List(0, "", "");
  (void)store->Close();
  if (!rows) {
    ADD_FAILURE() << rows.error().message;
    return {};
  }
  return *rows;
}

inline std::string Joined(const std::vector<std::string>& args) {
  std::string s;
  for (const auto& a : args) s += a + " ";
  return s;
}

inline jsonv::Value JSON(const std::string& text) {
  auto v = jsonv::Parse(text);
  if (!v) {
    ADD_FAILURE() << "not JSON: " << v.error() << "\n" << text;
    return {};
  }
  return *v;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
    out.push_back(text.substr(start, nl - start));
  }
  // Only a last line without a newline is left here: "a\n" gives one line, "a\nb" two.
  if (start < text.size()) out.push_back(text.substr(start));
  return out;
}

inline int64_t Int(const jsonv::Value& v, const char* key) {
  const jsonv::Value* f = v.get(key);
  return f != nullptr && f->is_number() ? static_cast<int64_t>(f->number()) : -1;
}

}  // namespace historytest
