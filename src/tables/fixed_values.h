#pragma once
// Fixed value tables read by the code of several subsystems
// (images, online container, workflows, uploads).
#include <map>
#include <regex>
#include <string>

namespace tables {

// Base-image type code to how the image was built.
const std::map<std::string, std::string>& BaseImageTypeMap();
// External image type code to where the image came from.
const std::map<std::string, std::string>& ImageFromTypeMap();
// Programming-environment code of an image to its name.
const std::map<std::string, std::string>& RootTypeMap();
// The project code inside an online-container session address ("/task-p12-"),
// lower-cased; empty when the address holds none.
std::string TerminalURLProjectCode(const std::string& url);
// Whether a text is a valid new workflow name.
bool IsValidWdlName(const std::string& name);
// Key of a cluster-mode upload's "other" row to the server's field name.
const std::map<std::string, std::string>& UploadOtherRowAPIFieldMap();

}  // namespace tables
