// The file requests of the exec-daemon client: whole files down and up,
// folders, and the exact-text edit made of the two.
#include "client/multipart.h"
#include "client/text.h"
#include "codes/try.h"
#include "jsonv/json.h"
#include "terminal/container_text.h"
#include "terminal/execd.h"
#include "text/text_util.h"

namespace terminal {
namespace {

constexpr size_t kFileErrorBodyBytes = 300;
constexpr size_t kMkdirErrorBodyBytes = 400;

// `url` with its query's `path` set to `path` (other parameters kept, keys
// sorted, form encoding).
std::string WithPathQuery(const std::string& url, std::string_view path) {
  // Without a "?", `q` is npos and substr(0, q) below is the whole address. With one, "u?b=1" and
  // the path "a" give "u?b=1&path=a"; a `path` already in the query is replaced, not doubled.
  const size_t q = url.find('?');
  client::Query query = q == std::string::npos ? client::Query{} : client::ParseQuery(std::string_view(url).substr(q + 1));
  query["path"] = {std::string(path)};
  return url.substr(0, q) + "?" + client::EncodeQuery(query);
}

}  // namespace

tl::expected<std::string, std::string> ExecdClient::DownloadFile(std::string_view path) {
  VORN_TRY_ASSIGN(detail::Request req, NewRequest("GET", "/files/download"));
  req.url = WithPathQuery(req.url, path);
  std::string body;
  bool too_large = false;
  auto done = detail::Exchange(req, [&](int status, std::string_view piece) {
    // A file of exactly 33554432 bytes still passes; one byte more ends the exchange. The size is
    // counted as pieces arrive, so the limit holds whatever length the server announced.
    if (body.size() + piece.size() <= kMaxExecdDownloadBytes) {
      body.append(piece);
      return true;
    }
    // A file is never cut at the limit: it fails. An error page is.
    too_large = status == 200;
    body.append(piece.substr(0, kMaxExecdDownloadBytes - body.size()));
    return false;
  });
  // Comes before the status checks because a body that broke off can carry status 200. Testing the
  // status first would return part of a file as the whole, and PartialEdit would then write that
  // part back.
  if (!done) return tl::unexpected("execd download: " + done.error().message);
  // Set only under status 200, so an oversized error page still falls through to the HTTP error
  // below.
  if (too_large) return tl::unexpected(std::string("execd download: file larger than 32 MiB"));
  if (*done == 404) return tl::unexpected("file not found: " + std::string(path));
  if (*done != 200) {
    return tl::unexpected("execd download HTTP " + std::to_string(*done) + ": " + body.substr(0, kFileErrorBodyBytes));
  }
  return body;
}

tl::expected<void, std::string> ExecdClient::UploadFile(std::string_view path, std::string_view content) {
  std::string body;
  client::MultipartWriter w(client::StringSink(body));
  jsonv::Object meta = jsonv::Object::Record();
  // The decimal number 644, not the C++ octal 0644, which would go out as 420.
  meta.set("mode", 644);
  meta.set("path", std::string(path));
  // Each step runs only when the one before it succeeded, so `built` ends up holding the first
  // failure. The metadata part goes before the file part, and Close writes the final boundary,
  // without which the multipart body is incomplete; it therefore has to come before `body` is
  // moved into the request.
  client::MultipartWriter::Result built = w.CreateFormFile("metadata", "metadata.json", "application/json");
  if (built) built = w.WriteContent(jsonv::Write(jsonv::Value(std::move(meta))));
  if (built) built = w.CreateFormFile("file", "file.bin");
  if (built) built = w.WriteContent(content);
  if (built) built = w.Close();
  VORN_TRY(built);
  return PostExpectingOK("/files/upload", w.ContentType(), std::move(body), "execd upload", kFileErrorBodyBytes);
}

tl::expected<void, std::string> ExecdClient::MkdirParents(std::string_view dir) {
  const std::string_view d = text::TrimSpace(dir);
  // Tested after trimming, so " / " also returns without a request.
  if (d.empty() || d == "." || d == "/") return {};
  jsonv::Object mode = jsonv::Object::Map();
  mode.set("mode", 755);
  jsonv::Object body = jsonv::Object::Map();
  // The folder's path is the key and its settings the value: "/work/a" is sent as
  // {"/work/a":{"mode":755}}, again with the decimal digits of the mode.
  body.set(std::string(d), jsonv::Value(std::move(mode)));
  return PostExpectingOK("/directories", "application/json", jsonv::Write(jsonv::Value(std::move(body))),
                         "execd mkdir", kMkdirErrorBodyBytes);
}

tl::expected<void, std::string> ExecdClient::PostExpectingOK(std::string_view path, std::string content_type,
                                                             std::string body, std::string_view what,
                                                             size_t error_bytes) {
  VORN_TRY_ASSIGN(detail::Request req, NewRequest("POST", path));
  req.headers.emplace_back("Content-Type", std::move(content_type));
  req.body = std::move(body);
  auto answer = detail::Fetch(req, kMaxExecdAnswerBytes);
  if (!answer) return tl::unexpected(std::string(what) + ": " + answer.error());
  // Only the status decides. Fetch also returns an answer whose body was cut short, and since
  // nothing in the body is needed here, such a 200 or 201 still counts as done.
  if (answer->status == 200 || answer->status == 201) return {};
  return tl::unexpected(std::string(what) + " HTTP " + std::to_string(answer->status) + ": " +
                        answer->body.substr(0, error_bytes));
}

// Edits by downloading the whole file, replacing in memory and uploading the whole result. Both
// refusals come before the upload, so a refused edit leaves the file as it was.
tl::expected<size_t, std::string> ExecdClient::PartialEdit(std::string_view path, std::string_view old_str,
                                                           std::string_view new_str, bool replace_all) {
  VORN_TRY_ASSIGN(const std::string content, DownloadFile(path));
  const size_t n = CountMatches(content, old_str);
  // An empty `old_str` also ends here, since CountMatches gives 0 for it.
  if (n == 0) return tl::unexpected("no match for old string in " + std::string(path));
  if (n > 1 && !replace_all) {
    return tl::unexpected("ambiguous match: old string occurs " + std::to_string(n) + " times in " +
                          std::string(path) + "; extend --old to a unique snippet or pass --replace-all");
  }
  VORN_TRY(UploadFile(path, ReplaceMatches(content, old_str, new_str, replace_all)));
  // Equals the replacements made: either `n` is 1, or `replace_all` let ReplaceMatches change each
  // of the `n` non-overlapping matches that were counted.
  return n;
}

}  // namespace terminal
