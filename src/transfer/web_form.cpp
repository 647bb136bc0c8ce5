// The web upload's form, written by a thread of its own into a pipe while
// the request reads the other end.
#include <thread>

#include "client/multipart.h"
#include "client/pipe.h"
#include "transfer/uploader.h"

namespace transfer {

struct StreamedForm::Writer {
  std::thread thread;
};

StreamedForm::StreamedForm() : pipe_(std::make_unique<client::BodyPipe>()), writer_(std::make_unique<Writer>()) {}

StreamedForm::~StreamedForm() {
  pipe_->CloseRead();
  if (writer_->thread.joinable()) writer_->thread.join();
}

client::BodyReader StreamedForm::Reader() const { return pipe_->Reader(); }

namespace {

client::MultipartWriter::Result WriteForm(client::MultipartWriter& w, const WebFormFields& f,
                                          const std::vector<std::string>& src_paths) {
  for (const auto& [name, value] : {std::pair<const char*, const std::string*>{"projectId", &f.project_id},
                                    {"menuId", &f.menu_id},
                                    {"virtualPath", &f.virtual_path},
                                    {"taskId", &f.task_id}}) {
    if (auto r = w.WriteField(name, *value); !r) return r;
  }
  if (!f.zone.empty()) {
    if (auto r = w.WriteField("zone", f.zone); !r) return r;
  }
  for (const auto& path : src_paths) {
    if (auto r = w.WriteFile("fileList", LocalBaseName(path), path); !r) return r;
  }
  return w.Close();
}

}  // namespace

std::unique_ptr<StreamedForm> BuildWebUploadForm(const WebFormFields& fields,
                                                 const std::vector<std::string>& src_paths) {
  std::unique_ptr<StreamedForm> form(new StreamedForm());
  client::BodyPipe* pipe = form->pipe_.get();
  auto writer = std::make_shared<client::MultipartWriter>(
      [pipe](std::string_view bytes) { return pipe->Write(bytes); });
  form->content_type_ = writer->ContentType();
  form->writer_->thread = std::thread([pipe, writer, fields, src_paths] {
    auto r = WriteForm(*writer, fields, src_paths);
    pipe->CloseWrite(r ? std::string() : r.error());
  });
  return form;
}

}  // namespace transfer
