#pragma once
// Something other than a plain file planted where a command is told to write
// a local file: a link to a file of the user's, a link to nowhere, a FIFO.
// The command must refuse it without following the link (the file it points
// at stays as it was, or is never made) and without blocking on the FIFO.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace plantedtest {

enum class Plant { LinkToFile, DanglingLink, Fifo };

struct PlantCase {
  const char* name;
  Plant plant;
};

inline constexpr PlantCase kPlantCases[] = {
    {"link to a file", Plant::LinkToFile},
    {"dangling link", Plant::DanglingLink},
    {"fifo", Plant::Fifo},
};

// Plants `plant` at `at`; a link points at `victim` (made with "keep" first
// for LinkToFile).
inline void PlantAt(Plant plant, const std::filesystem::path& at, const std::filesystem::path& victim) {
  std::filesystem::remove(at);
  std::filesystem::remove(victim);
  switch (plant) {
    case Plant::LinkToFile:
      std::ofstream(victim, std::ios::binary) << "keep";
      std::filesystem::create_symlink(victim, at);
      break;
    case Plant::DanglingLink: std::filesystem::create_symlink(victim, at); break;
    case Plant::Fifo: ASSERT_EQ(::mkfifo(at.string().c_str(), 0600), 0); break;
  }
}

// The refusal text of what was planted at `shown` (the path as the command
// names it).
inline std::string Refusal(Plant plant, const std::string& shown) {
  return shown + (plant == Plant::Fifo ? " is not a regular file" : " is a symbolic link; refusing to follow it");
}

// Nothing was written through what was planted, and it is still there.
inline void ExpectUntouched(Plant plant, const std::filesystem::path& at, const std::filesystem::path& victim) {
  namespace fs = std::filesystem;
  if (plant == Plant::Fifo) {
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(at)));
  } else {
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(at)));
  }
  if (plant == Plant::LinkToFile) {
    EXPECT_EQ(testsupport::ReadFile(victim), "keep");
  } else {
    EXPECT_FALSE(fs::exists(victim));
  }
}

}  // namespace plantedtest
