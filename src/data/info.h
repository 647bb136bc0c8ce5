#pragma once
// `vorn data info`: one remote file or directory looked up by path, shown as
// a labelled text view or as its whole record.
#include <iosfwd>
#include <string>
#include <utility>

#include "data/record.h"
#include "output/emit.h"

namespace config {
struct Config;
}
namespace client {
class Client;
}

namespace data {

// The (parent path, name) looked up for a typed path: resolved against cwd
// (empty: /Files), one trailing "/" cut, an empty rest standing for /Files.
// "/" and ".." from /Files give ("", "Files").
std::pair<std::string, std::string> InfoLookupTarget(const std::string& cwd, const std::string& path);

// The labelled view of a record: three lines for a directory (dataType 1),
// 59 labelled lines in four groups for anything else. Every label is
// written, also when its field is empty. Server text has its control
// characters made visible.
void WriteDataInfoView(std::ostream& w, const MetaQueryRecord& r);

// The table renderer that writes the view of `r`.
output::TableFunc RenderDataInfoTable(MetaQueryRecord r);

// The look-up of `path` (as merged from --path and --json; empty fails with
// 10501) and the result to show. Nothing found is no error: a null payload
// with the envelope's exit_code 5 and "No such file or directory" in the
// table format. Look-up errors are handed back unchanged.
tl::expected<output::Outcome, codes::Error> RunInfo(config::Config* cfg, client::Client& http,
                                                    const std::string& path);

}  // namespace data
