#pragma once
// Local paths as UTF-8 text: what vorn does with a path besides opening it.
// Each takes and gives text in the system's own form ("\" and drive letters
// on Windows as well); none looks at the disk unless it says so.
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The path with "." elements, ".." after a name and doubled separators
// taken out: "a/./b/../c" is "a/c" ("a\c" on Windows).
std::string CleanPath(std::string_view path);

// `rel` under `dir`, cleaned; an absolute `rel` stands alone.
std::string JoinPath(std::string_view dir, std::string_view rel);

// The path less its last element: "" for a bare name, "/" for "/a".
std::string ParentFolder(std::string_view path);

// The last element: "c.txt" for "a/b/c.txt", "" for "a/".
std::string FileNameOf(std::string_view path);

// The path made absolute from the working folder, cleaned; the path
// unchanged when the working folder cannot be read.
std::string AbsolutePath(std::string_view path);

// The working folder; empty when it cannot be read.
std::string CurrentFolder();

// Whether a folder (or a link to one) is at the path.
bool IsFolder(std::string_view path);

// Every entry below the folder `dir` that is not itself a folder (a link to
// a folder counts as such an entry and is not followed), "/"-separated on
// every system, in the order the walk finds them. Folders that cannot be
// read are passed over; the walk ends at any other failure, keeping what it
// found.
std::vector<std::string> FilesUnder(std::string_view dir);

}  // namespace platform
