#pragma once
// A multipart/form-data body (RFC 7578) written part by part onto a sink, so
// that the same writer serves a body held in memory, one streamed through a
// pipe into a chunked request, or any other consumer of bytes:
//
//   std::string body;
//   client::MultipartWriter w(client::StringSink(body));
//   w.WriteField("projectId", project);
//   w.WriteFile("file", "data.csv", "/home/me/data.csv");  // copied in chunks
//   w.Close();
//   http.Do(ctx, "POST", path, {client::WithRawBody(w.ContentType(), body)});
//
// Each part starts with its delimiter and its headers: a field with
// `Content-Disposition: form-data; name="..."` alone, a file part also with
// `; filename="..."` and a `Content-Type` line. Names and file names are
// written as quoted strings: "\" and "\"" are escaped with a backslash, and a
// line break is percent-encoded (%0D, %0A) so that a name can never start a
// header of its own. File contents pass through in chunks of at most
// kCopyChunkBytes; the writer never holds a whole file.
//
// libcurl's own form API writes only into its own request and encodes quotes
// in names as %22; the platform reads backslash escapes, and the callers need
// other sinks, hence a writer of our own.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "client/transport.h"

namespace client {

// Receives the body's bytes in order; an error text stops the writing.
using MultipartSink = std::function<tl::expected<void, std::string>(std::string_view bytes)>;

// A sink that appends to `out` (which must outlive the writer).
MultipartSink StringSink(std::string& out);

// The quoted-string content of a part's name or file name (see above).
std::string EscapeFormName(std::string_view s);

class MultipartWriter {
 public:
  using Result = tl::expected<void, std::string>;
  static constexpr std::string_view kOctetStream = "application/octet-stream";
  static constexpr size_t kCopyChunkBytes = size_t{64} << 10;

  // A writer with a fresh random boundary: 60 lower-case hexadecimal digits.
  explicit MultipartWriter(MultipartSink sink);
  // A writer with the given boundary (tests, fixed bodies).
  MultipartWriter(MultipartSink sink, std::string boundary);

  const std::string& Boundary() const { return boundary_; }
  // "multipart/form-data; boundary=<boundary>": the request's content type.
  std::string ContentType() const;

  // A form field holding `value`.
  Result WriteField(std::string_view name, std::string_view value);
  // Starts a file part; its content follows with WriteContent or CopyContent.
  Result CreateFormFile(std::string_view name, std::string_view filename,
                        std::string_view content_type = kOctetStream);
  // Bytes of the part started last.
  Result WriteContent(std::string_view bytes);
  // Everything `reader` gives, until it gives 0, into the part started last,
  // one chunk of at most kCopyChunkBytes at a time. A reader's error text is
  // returned as it is.
  Result CopyContent(const BodyReader& reader);
  // A file part with the contents of the regular file at `path` (a link to
  // one is followed), exactly as many bytes as it had when it was opened.
  // Errors: "open P: <reason>", "read P: <reason>" (a directory: "read P: is
  // a directory"), "P is not a regular file", "source file changed during
  // upload: P" (client/body_file.h).
  Result WriteFile(std::string_view name, std::string_view filename, const std::string& path,
                   std::string_view content_type = kOctetStream);
  // The closing delimiter; nothing may be written after it.
  Result Close();

 private:
  Result Emit(std::string_view bytes);
  Result BeginPart(const std::string& headers);

  MultipartSink sink_;
  std::string boundary_;
  bool in_part_ = false;  // a part has been started
  bool closed_ = false;
  std::string failure_;  // the first error; every later call returns it
};

}  // namespace client
