// The web upload's form, pulled by the request as it sends it.
#include "client/form_stream.h"
#include "transfer/uploader.h"

namespace transfer {

// Adds the text fields first, then one file part per source in the order given, all under the one
// name "fileList", and closes the form only after the last part has been added.
std::unique_ptr<client::FormStream> BuildWebUploadForm(const WebFormFields& f,
                                                       const std::vector<LocalSource>& sources) {
  auto form = std::make_unique<client::FormStream>();
  for (const auto& [name, value] : {std::pair<const char*, const std::string*>{"projectId", &f.project_id},
                                    {"menuId", &f.menu_id},
                                    {"virtualPath", &f.virtual_path},
                                    {"taskId", &f.task_id}}) {
    form->AddField(name, *value);
  }
  // The four fields above are added even when empty, while an empty zone is left out.
  if (!f.zone.empty()) form->AddField("zone", f.zone);
  for (const auto& src : sources) form->AddFile("fileList", src.name, src.path, src.size);
  form->Close();
  return form;
}

}  // namespace transfer
