#pragma once
// A multipart/form-data body that the request pulls as it sends it:
//
//   client::FormStream form;
//   form.AddField("projectId", project);
//   form.AddFile("fileList", "a.bin", "/home/me/a.bin", size_counted_before);
//   form.Close();
//   http.Do(ctx, "POST", path, {client::WithRawBody(form.ContentType(), form.Reader())});
//
// The bytes are those MultipartWriter writes for the same calls (its part
// heads and closing delimiter come from one). Each file is opened when the
// body reaches it and read straight into the request's buffer: no thread and
// no copy in between, and every buffer is filled whole, across the parts,
// until the body ends, so that each chunk on the wire is as large as the
// request asks for. The first failure (a file that cannot be opened or read,
// or that changed size, client/body_file.h) ends the body with its text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "client/body_file.h"
#include "client/multipart.h"
#include "client/transport.h"

namespace client {

class FormStream {
 public:
  // A form with a fresh random boundary (as MultipartWriter's).
  FormStream();
  // A form with the given boundary (tests).
  explicit FormStream(std::string boundary);
  FormStream(const FormStream&) = delete;
  FormStream& operator=(const FormStream&) = delete;

  std::string ContentType() const { return writer_.ContentType(); }

  // The parts, in order, then the closing delimiter; nothing may be added
  // after Close.
  void AddField(std::string_view name, std::string_view value);
  // A file part with the contents of the file at `path`, which must still
  // have `size` bytes (when given) as it is sent.
  void AddFile(std::string_view name, std::string_view filename, std::string path,
               std::optional<int64_t> size = std::nullopt,
               std::string_view content_type = MultipartWriter::kOctetStream);
  void Close();

  // Up to `cap` bytes of the body, fewer only at its end; 0 at the end.
  tl::expected<size_t, std::string> Read(char* buf, size_t cap);
  // Read as a request body reader; the form must outlive the request.
  BodyReader Reader();

 private:
  // A piece of the body: text of the heads, or a file (`file_path` set).
  struct Piece {
    std::string text;
    std::string file_path;
    std::optional<int64_t> size;
  };
  void EndText();

  std::string pending_;  // text written since the last file; before writer_
  MultipartWriter writer_;
  std::vector<Piece> pieces_;
  size_t at_ = 0;        // the piece being sent
  size_t text_pos_ = 0;  // within a text piece
  std::optional<BodyFile> file_;  // the file piece being sent, once opened
  std::string failure_;
};

}  // namespace client
