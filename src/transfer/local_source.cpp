/*
 * Checks one local upload source and takes its base name and size, turning each refusal into a
 * CliError that carries the message and the path or file name.
 */
#include <cerrno>

#include "codes/cli_error.h"
#include "codes/names.h"
#include "platform/error_text.h"
#include "platform/home.h"
#include "platform/path_lookup.h"
#include "transfer/uploader.h"

namespace transfer {
namespace {

codes::CliError SourceError(int code, std::string error, const std::string& path) {
  jsonv::Object d;
  d.set("error", std::move(error));
  d.set("source", path);
  return codes::New(code, jsonv::Value(std::move(d)));
}

}  // namespace

// Trailing separators go first, so "a/b//" gives "b". One character is kept, which leaves "/" for
// a path of slashes alone; an empty path gives an empty name.
std::string LocalBaseName(std::string_view path) {
  while (path.size() > 1 && platform::IsPathSeparator(path.back())) path.remove_suffix(1);
  if (path.size() == 1 && platform::IsPathSeparator(path[0])) return std::string(path);
  size_t start = path.size();
  while (start > 0 && !platform::IsPathSeparator(path[start - 1])) --start;
  return std::string(path.substr(start));
}

tl::expected<LocalSource, codes::CliError> CheckLocalSource(const std::string& path, std::string_view directory_error) {
  auto info = platform::PathInfoOf(path);
  if (!info) {
    const int err = info.error();
    // Only a missing file gets the not-found code; other failures are reported as no access, with
    // the system's text.
    if (err == ENOENT) return tl::unexpected(SourceError(codes::kSourceNotFound, "source file not found: " + path, path));
    return tl::unexpected(SourceError(
        codes::kUploadSourceNoAccess, "cannot access source file: stat " + path + ": " + platform::SysErrorText(err), path));
  }
  if (info->folder) {
    return tl::unexpected(SourceError(codes::kUploadFolderRefused, std::string(directory_error) + path, path));
  }
  LocalSource out{path, LocalBaseName(path), info->size};
  // size() counts bytes, so 60 characters of three bytes each count as 180. The 150 in the message
  // is plain text and has to change together with kMaxUploadNameBytes.
  if (out.name.size() > kMaxUploadNameBytes) {
    // No row of the registry is about names; like the transfer layer's
    // other refusals without a row, it takes the data module's fallback row.
    jsonv::Object d;
    d.set("error", "file name too long (" + std::to_string(out.name.size()) + " chars, max 150): " + out.name);
    d.set("file_name", out.name);
    return tl::unexpected(codes::NewFromEntry(*codes::FallbackRow("data"), jsonv::Value(std::move(d))));
  }
  return out;
}

}  // namespace transfer
