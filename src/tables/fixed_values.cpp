/*
 * Keeps fixed lookup tables and two text rules used by several subsystems. Each table is built on
 * the first call and returned by const reference, so callers share one instance; the patterns are
 * compiled once in the same way.
 */
#include "tables/fixed_values.h"

#include "build_config.h"

namespace tables {

const std::map<std::string, std::string>& BaseImageTypeMap() {
  static const std::map<std::string, std::string> m = {{"1", "基于平台镜像"}, {"2", "基于公网镜像"}};
  return m;
}

const std::map<std::string, std::string>& ImageFromTypeMap() {
  static const std::map<std::string, std::string> m = {
      {"1", "sif/simg file"}, {"2", VORN_DOCKER_REGISTRY_HOST}, {"3", VORN_SYLABS_LIBRARY_HOST}};
  return m;
}

// Code "0" is a known code with an empty name, so test for the key, not for an empty value, to
// detect an unknown code.
const std::map<std::string, std::string>& RootTypeMap() {
  static const std::map<std::string, std::string> m = {{"0", ""}, {"1", "jupyter"}, {"2", "workflow"}, {"3", "vscode"}};
  return m;
}

std::string TerminalURLProjectCode(const std::string& url) {
  // The slash before "task" and the dash after the digits are both required: "/TASK-P12-x" gives
  // "p12", while "/task-p12" gives "".
  static const std::regex re("/task-(p[0-9]+)-", std::regex::icase);
  std::smatch m;
  if (!std::regex_search(url, m, re)) return "";
  std::string code = m[1].str();
  // The group holds one letter and digits, so P is the sole character that can need lowering.
  for (char& c : code) c = static_cast<char>(c == 'P' ? 'p' : c);
  return code;
}

bool IsValidWdlName(const std::string& name) {
  // One letter plus 2 to 127 further characters allows lengths from 3 to 128: "ab" fails and "a-1"
  // passes.
  static const std::regex re("^[A-Za-z][A-Za-z0-9_-]{2,127}$");
  return std::regex_match(name, re);
}

const std::map<std::string, std::string>& UploadOtherRowAPIFieldMap() {
  static const std::map<std::string, std::string> m = {
      {"sn", "sn"},
      {"sample_id", "sampleNum"},
      {"sample_name", "sampleName"},
      {"species", "species"},
      {"tissue", "tissue"},
      {"lane", "lane"},
      {"barcode", "barcode"},
      {"seq_type", "seqType"},
      {"library_type", "libraryType"},
      {"read_length", "readLen"},
      {"cid_start", "barcodeStart"},
      {"cid_length", "barcodeLen"},
      {"mid_umi_start", "umiStartPos"},
      {"mid_umi_length", "umiLen"},
      {"mid_umi_location", "umiLocation"},
      {"cb_length", "cbLength"},
      {"cb_start", "cbStart"},
      {"split_num", "splitCount"},
      {"platform", "platform"},
      {"memo", "memo"},
  };
  return m;
}

}  // namespace tables
