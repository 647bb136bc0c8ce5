/*
 * Plays the exec daemon by turning each scripted endpoint into one rule on the fake platform. Add
 * is where the prefix and the token join a rule, and RequestsTo puts the same prefix back when it
 * filters the log, so tests name paths without it. The static helpers build answers and use no
 * instance state.
 */
#include "support/fake_execd.h"

#include <zlib.h>

#include <stdexcept>

#include "jsonv/json.h"

namespace fake {

FakeExecd::FakeExecd(std::string token, std::string prefix, Options opts)
    : fp_(std::move(opts)), token_(std::move(token)), prefix_(std::move(prefix)) {}

void FakeExecd::Add(std::string method, std::string path, std::map<std::string, std::string> query,
                    std::vector<Answer> answers) {
  Rule r;
  r.method = std::move(method);
  r.path = prefix_ + path;
  r.query = std::move(query);
  r.headers = {{"X-EXECD-ACCESS-TOKEN", token_}};
  r.answers.assign(answers.begin(), answers.end());
  fp_.AddRule(std::move(r));
}

void FakeExecd::OnSession(std::vector<Answer> answers) { Add("POST", "/session", {}, std::move(answers)); }

void FakeExecd::OnRun(const std::string& session_id, std::vector<Answer> answers) {
  Add("POST", "/session/" + session_id + "/run", {}, std::move(answers));
}

void FakeExecd::OnDownload(const std::string& path, std::vector<Answer> answers) {
  Add("GET", "/files/download", {{"path", path}}, std::move(answers));
}

void FakeExecd::OnUpload(std::vector<Answer> answers) { Add("POST", "/files/upload", {}, std::move(answers)); }

void FakeExecd::OnMkdir(std::vector<Answer> answers) { Add("POST", "/directories", {}, std::move(answers)); }

std::vector<LoggedRequest> FakeExecd::RequestsTo(std::string_view method, std::string_view path) const {
  std::vector<LoggedRequest> out;
  for (LoggedRequest& r : fp_.Requests()) {
    if (r.method == method && r.path == prefix_ + std::string(path)) out.push_back(std::move(r));
  }
  return out;
}

Answer FakeExecd::Created(const std::string& id) {
  jsonv::Object o = jsonv::Object::Map();
  o.set("session_id", id);
  return Answer::Json(jsonv::Write(jsonv::Value(std::move(o))), 201);
}

Answer FakeExecd::Events(const std::vector<std::string>& lines, std::chrono::milliseconds pause, bool endless) {
  std::vector<Answer::Chunk> chunks;
  for (const std::string& l : lines) chunks.push_back({l + "\n", pause});
  return Answer::Chunked(std::move(chunks), "application/x-ndjson", endless);
}

// Feeds the same line to one deflate stream again and again, so the inflated text is never held
// whole. A 10-byte line with 1000 copies inflates to 11000 bytes.
Answer FakeExecd::GzipEvents(const std::string& line, size_t copies) {
  z_stream z{};
  // 15 + 16: a gzip wrapper around the deflate stream.
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  std::string in = line + "\n";
  std::string out;
  char buf[65536];
  // One pass more than `copies`: the last has no input and uses Z_FINISH, which flushes what
  // deflate still holds and writes the gzip trailer. With 0 copies that pass alone makes a
  // complete, empty gzip body.
  for (size_t i = 0; i <= copies; ++i) {
    const bool last = i == copies;
    z.next_in = reinterpret_cast<Bytef*>(last ? nullptr : in.data());
    z.avail_in = last ? 0 : static_cast<uInt>(in.size());
    // A full buffer may mean more output is pending, so deflate runs again until it leaves room;
    // only then has it taken all the input and next_in may be set anew.
    do {
      z.next_out = reinterpret_cast<Bytef*>(buf);
      z.avail_out = sizeof buf;
      deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      out.append(buf, sizeof buf - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  Answer a = Answer::Text(std::move(out), 200, "application/x-ndjson");
  a.Header("Content-Encoding", "gzip");
  return a;
}

}  // namespace fake
