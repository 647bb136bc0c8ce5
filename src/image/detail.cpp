/*
 * Turns one record picked from an image look-up into the details shown for that image.
 * GetImageDetailData picks the record, FetchImageDetail sends its id in one GET, and the private
 * or public builder fills an InfoPayload, which ToJSON writes out. The is_public flag selects
 * member names, path and error codes, so a caller has to pass the same value at every step.
 * ImageNotFound makes the error for a look-up that yields no record.
 */
#include "image/detail.h"

#include "client/client.h"
#include "codes/names.h"
#include "jsonv/members.h"
#include "params/accessors.h"
#include "tables/fixed_values.h"
#include "text/text_util.h"

namespace image {
namespace {

using params::StrFromMap;

codes::Error Fail(int code, const std::string& error) { return codes::New(code, codes::ErrorDetail(error)); }

// The detail object of an answer: `data`, empty when absent or null.
tl::expected<jsonv::Object, std::string> DetailObject(const client::Response& resp) {
  // Absent data is not a decoding error here: it becomes an empty object, which FetchImageDetail
  // then reports as a missing image rather than a failed query.
  if (!resp.Data || resp.Data->is_null()) return jsonv::Object::Map();
  if (!resp.Data->is_object()) {
    return tl::unexpected(jsonv::Mismatch(*resp.Data, "data", "object"));
  }
  return resp.Data->as_object();
}

// "容器快照" for a container snapshot; otherwise the base image type, with
// " 共享镜像" for a shared image.
std::string PrivateBuildType(const jsonv::Object& d) {
  // The container name is tested first, so a snapshot shows neither its base image type nor the
  // shared suffix.
  if (!StrFromMap(d, "container_name").empty()) return "容器快照";
  std::string s = CodeText(tables::BaseImageTypeMap(), StrFromMap(d, "base_image_type"));
  if (StrFromMap(d, "share_status") == "1") s += " 共享镜像";
  return s;
}

// Base image type "1" shows the name of the base image itself. Other types go through the code
// map, and a code the map lacks falls back to the text of code "1".
std::string PrivateOrigin(const jsonv::Object& d) {
  if (StrFromMap(d, "base_image_type") == "1") return StrFromMap(d, "base_image_name");
  std::string from = CodeText(tables::ImageFromTypeMap(), StrFromMap(d, "external_image_type"));
  return from.empty() ? CodeText(tables::ImageFromTypeMap(), "1") : from;
}

}  // namespace

// The tools go into an object of their own first, one list per language in the map's ascending
// order. It is set even when there are no tools, unlike the three members written with
// set_omitempty.
jsonv::Value InfoPayload::ToJSON() const {
  jsonv::Object tools = jsonv::Object::Map();
  for (const auto& [lang, entries] : Tools) {
    jsonv::Array list;
    for (const auto& e : entries) list.emplace_back(e);
    tools.set(lang, std::move(list));
  }
  jsonv::Object o = jsonv::Object::Record();
  o.set("name", Name);
  o.set("url", URL);
  o.set("build_type", BuildType);
  o.set("tags", Tags);
  o.set("prog_env", ProgEnv);
  o.set("size", Size);
  o.set("language", Language);
  o.set("creator", Creator);
  o.set("create_time", CreateTime);
  o.set_omitempty("update_time", UpdateTime);
  o.set("version", Version);
  o.set_omitempty("origin", Origin);
  o.set("description", Description);
  o.set("tools", std::move(tools));
  o.set_omitempty("build_script", BuildScript);
  return o;
}

// The returned pointer leads into `records`, or to a static empty object, so the caller must keep
// the array alive while using it. An empty array gives nullptr even when the first record would
// do.
const jsonv::Object* GetImageDetailData(const jsonv::Array& records, const std::string& name, const std::string& url,
                                        bool is_public) {
  static const jsonv::Object kEmpty;
  // A private look-up with a URL takes the first record whatever its name; a public one with a URL
  // still compares names unless the name is empty.
  const bool first = name.empty() || (!is_public && !url.empty());
  const char* key = is_public ? "name" : "image_name";
  for (const auto& rec : records) {
    // An item that is no object reads as an empty record, so it can still be picked when the first
    // one is wanted.
    const jsonv::Object& r = rec.is_object() ? rec.as_object() : kEmpty;
    if (first || text::EqualFold(StrFromMap(r, key), name)) return &r;
  }
  return nullptr;
}

codes::CliError ImageNotFound(const std::string& name, const std::string& url, bool is_public) {
  jsonv::Object details = jsonv::Object::Map();
  details.set("error", std::string(is_public ? "找不到匹配的公共库镜像" : "找不到匹配的镜像") + " (name=" + name +
                           ", url=" + url + ")");
  details.set("name", name);
  details.set("url", url);
  return codes::New(is_public ? codes::kPublicImageNotFound : codes::kImageNotFound, std::move(details));
}

InfoPayload BuildPrivateImagePayload(const jsonv::Object& d) {
  InfoPayload p;
  p.Name = StrFromMap(d, "image_name");
  // The first path segment is dropped and a fixed tag added: "reg/team/app" becomes
  // "team/app:latest".
  p.URL = StripFirstSegment(StrFromMap(d, "image_url")) + ":latest";
  p.BuildType = PrivateBuildType(d);
  p.Tags = StrFromMap(d, "image_tags");
  p.ProgEnv = CodeText(tables::RootTypeMap(), StrFromMap(d, "root_type"));
  p.Size = ImageSizeFromString(StrFromMap(d, "size"));
  p.Language = StrFromMap(d, "language");
  p.Creator = StrFromMap(d, "username");
  p.CreateTime = StrFromMap(d, "create_time");
  p.UpdateTime = StrFromMap(d, "update_time");
  p.Version = StrFromMap(d, "version");
  p.Origin = PrivateOrigin(d);
  p.Description = StrFromMap(d, "image_desc");
  p.Tools = HandleImageTagsInfo(StrFromMap(d, "tools"));
  p.BuildScript = StrFromMap(d, "image_bash");
  return p;
}

// The public answer uses its own member names, and its URL is taken as it stands, without cutting
// or adding a tag. Origin is not set, so ToJSON leaves it out.
InfoPayload BuildPublicImagePayload(const jsonv::Object& d) {
  InfoPayload p;
  p.Name = StrFromMap(d, "imgName");
  p.URL = StrFromMap(d, "imgUrl");
  p.BuildType = CodeText(tables::BaseImageTypeMap(), StrFromMap(d, "baseImageType"));
  p.Tags = StrFromMap(d, "srcTags");
  p.ProgEnv = CodeText(tables::RootTypeMap(), StrFromMap(d, "progEnv"));
  p.Size = ImageSizeFromString(StrFromMap(d, "size"));
  p.Language = StrFromMap(d, "imgPl");
  p.Creator = StrFromMap(d, "createByName");
  p.CreateTime = StrFromMap(d, "createTime");
  p.UpdateTime = StrFromMap(d, "updateTime");
  p.Version = StrFromMap(d, "version");
  p.Description = StrFromMap(d, "imgDescription");
  p.Tools = HandleImageTagsInfo(StrFromMap(d, "tools"));
  p.BuildScript = StrFromMap(d, "imgBuildScript");
  return p;
}

tl::expected<InfoPayload, codes::Error> FetchImageDetail(client::Client& c, const jsonv::Object& record,
                                                         const std::string& name, bool is_public) {
  const int failed = is_public ? codes::kPublicImageQueryFailed : codes::kImageInfoFailed;
  const int missing = is_public ? codes::kPublicImageNotFound : codes::kImageNotFound;
  const std::string id = StrFromMap(record, is_public ? "oid" : "image_id");
  // Without an id there is nothing to ask for, so this returns before any request is made, with
  // the not-found code.
  if (id.empty()) return tl::unexpected(Fail(missing, is_public ? "公共库镜像缺少 oid" : "镜像缺少 image_id"));

  std::vector<client::Option> opts = {client::WithDomain(), client::WithIdempotent(true)};
  std::string path = kPublicDetailPath;
  if (is_public) {
    opts.insert(opts.begin(), client::WithQuery({{"id", {id}}}));
  } else {
    // The private id is part of the path, so it is escaped to stay within one segment; the public
    // id travels as a query parameter instead.
    path = kPrivateDetailPath + client::PathSegmentEscape(id);
  }
  auto resp = c.Do({}, "GET", path, opts);
  if (!resp) return tl::unexpected(Fail(failed, resp.error().Error()));
  auto detail = DetailObject(*resp);
  if (!detail) {
    return tl::unexpected(
        Fail(failed, (is_public ? "unmarshal public image detail: " : "unmarshal image detail: ") + detail.error()));
  }
  // An answer that decodes but holds no members means the image is missing, so it gets the
  // not-found code and names the image, while the two failures above use the query code.
  if (detail->empty()) {
    return tl::unexpected(Fail(missing, (is_public ? "未找到公共库镜像详情: " : "未找到镜像详情: ") + name));
  }
  return is_public ? BuildPublicImagePayload(*detail) : BuildPrivateImagePayload(*detail);
}

}  // namespace image
