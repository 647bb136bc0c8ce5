/*
 * Writes a multipart/form-data body to a sink in the order the calls are made. Part heads, field
 * values and file chunks pass through Emit, which keeps the first failure in failure_ and returns
 * it from then on, so a caller may check just the result of Close. BeginPart puts a delimiter
 * before each part and Close writes the final one, after which Emit refuses more bytes.
 */
#include "client/multipart.h"

#include <algorithm>
#include <memory>

#include "client/body_file.h"
#include "platform/random.h"

namespace client {
namespace {

std::string RandomBoundary() {
  unsigned char raw[30];
  platform::RandomBytes(raw, sizeof raw);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * sizeof raw);
  for (unsigned char b : raw) {
    // Two digits per byte, high half first: 0xa7 gives "a" and then "7", so 30 bytes make 60
    // digits.
    out += kHex[b >> 4];
    out += kHex[b & 0x0f];
  }
  return out;
}

}  // namespace

MultipartSink StringSink(std::string& out) {
  return [&out](std::string_view bytes) -> tl::expected<void, std::string> {
    out.append(bytes);
    return {};
  };
}

std::string EscapeFormName(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\r': out += "%0D"; break;
      case '\n': out += "%0A"; break;
      default: out += c;
    }
  }
  return out;
}

MultipartWriter::MultipartWriter(MultipartSink sink) : MultipartWriter(std::move(sink), RandomBoundary()) {}

MultipartWriter::MultipartWriter(MultipartSink sink, std::string boundary)
    : sink_(std::move(sink)), boundary_(std::move(boundary)) {}

std::string MultipartWriter::ContentType() const { return "multipart/form-data; boundary=" + boundary_; }

MultipartWriter::Result MultipartWriter::Emit(std::string_view bytes) {
  if (!failure_.empty()) return tl::unexpected(failure_);
  // Tested before the empty case, so even an empty write fails once the body is closed.
  if (closed_) {
    failure_ = "multipart: write after close";
    return tl::unexpected(failure_);
  }
  if (bytes.empty()) return {};
  auto r = sink_(bytes);
  if (!r) {
    // An empty failure_ means that nothing has failed, so a sink's empty error text is replaced to
    // make the failure stick.
    failure_ = r.error().empty() ? std::string("multipart: write failed") : r.error();
    return tl::unexpected(failure_);
  }
  return {};
}

MultipartWriter::Result MultipartWriter::BeginPart(const std::string& headers) {
  // The line break before "--" belongs to the delimiter and ends the content of the part before,
  // so the first part goes without it. The headers already end in a line break; the one added here
  // makes the blank line between head and content.
  std::string head = (in_part_ ? "\r\n--" : "--") + boundary_ + "\r\n" + headers + "\r\n";
  in_part_ = true;
  return Emit(head);
}

MultipartWriter::Result MultipartWriter::WriteField(std::string_view name, std::string_view value) {
  auto r = BeginPart("Content-Disposition: form-data; name=\"" + EscapeFormName(name) + "\"\r\n");
  if (!r) return r;
  return Emit(value);
}

MultipartWriter::Result MultipartWriter::CreateFormFile(std::string_view name, std::string_view filename,
                                                        std::string_view content_type) {
  return BeginPart("Content-Disposition: form-data; name=\"" + EscapeFormName(name) + "\"; filename=\"" +
                   EscapeFormName(filename) + "\"\r\nContent-Type: " + std::string(content_type) + "\r\n");
}

MultipartWriter::Result MultipartWriter::WriteContent(std::string_view bytes) {
  if (!in_part_ && failure_.empty()) {
    failure_ = "multipart: content before any part";
    return tl::unexpected(failure_);
  }
  return Emit(bytes);
}

MultipartWriter::Result MultipartWriter::CopyContent(const BodyReader& reader) {
  auto buf = std::make_unique<char[]>(kCopyChunkBytes);
  for (;;) {
    if (!failure_.empty()) return tl::unexpected(failure_);
    auto n = reader(buf.get(), kCopyChunkBytes);
    if (!n) {
      failure_ = n.error();
      return tl::unexpected(failure_);
    }
    if (*n == 0) return {};
    // The count is capped at the chunk size so that a reader reporting more than it had room for
    // cannot make the view run past buf.
    auto r = WriteContent(std::string_view(buf.get(), std::min(*n, kCopyChunkBytes)));
    if (!r) return r;
  }
}

MultipartWriter::Result MultipartWriter::WriteFile(std::string_view name, std::string_view filename,
                                                   const std::string& path, std::string_view content_type) {
  if (!failure_.empty()) return tl::unexpected(failure_);
  // Opened before the part's head is emitted, so a file that cannot be opened adds nothing to the
  // sink.
  auto file = BodyFile::Open(path);
  if (!file) {
    failure_ = std::move(file.error());
    return tl::unexpected(failure_);
  }
  auto r = CreateFormFile(name, filename, content_type);
  if (!r) return r;
  return CopyContent([&file](char* buf, size_t cap) { return file->Read(buf, cap); });
}

MultipartWriter::Result MultipartWriter::Close() {
  auto r = Emit("\r\n--" + boundary_ + "--\r\n");
  // Set only after Emit, which would otherwise refuse the closing delimiter itself.
  closed_ = true;
  return r;
}

}  // namespace client
