// The pieces of the workflow edit form and the whole form as it is written.
#include <gtest/gtest.h>

#include <map>

#include "jsonv/json.h"
#include "wdl/edit_form.h"

namespace {

// Checks how a workflow edit is turned into a multipart form, first the single value conversions
// and then whole bodies. Inputs are JSON texts parsed by this helper. The whole-form tests combine
// a workflow's current details with edited fields, build the body with a fixed boundary and split
// it back into a map of fields for comparison. They thereby show which value wins, which keys are
// renamed or dropped and which defaults are filled in.
jsonv::Value J(const char* text) {
  auto v = jsonv::Parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? *v : jsonv::Value();
}

// Two steps: the UTF-8 bytes are percent-encoded except for unreserved ones, then that text is put
// into Base64. The third row's result contains a plus and ends in "==", so it is the standard
// alphabet with padding.
TEST(WdlEditForm, EncodeSourceContent) {
  struct Case {
    const char* source;
    const char* want;
  } cases[] = {
      {"a b+c\n", "YSUyMGIlMkJjJTBB"},  // a%20b%2Bc%0A
      {"", ""},
      {"x_y.z~-", "eF95Lnp+LQ=="},  // unreserved bytes stay: x_y.z~-
      {"中", "JUU0JUI4JUFE"},           // %E4%B8%AD
  };
  for (const auto& c : cases) EXPECT_EQ(wdl::EncodeWdlSourceContent(c.source), c.want) << c.source;
}

TEST(WdlEditForm, CommaFieldPythonBoolAndFieldText) {
  // List items are trimmed and empty ones dropped, so three items give "WGS,RNA". A plain text is
  // passed on untouched, blanks included, and a null inside a list is written as <nil>.
  struct Join {
    const char* value;
    const char* want;
  } joins[] = {
      {R"(["WGS"," RNA ",""])", "WGS,RNA"}, {R"(" WGS, RNA ")", " WGS, RNA "}, {R"([1, true, null])", "1,true,<nil>"},
      {"[]", ""},                            {"  5 ", "5"},
  };
  for (const auto& c : joins) EXPECT_EQ(wdl::JoinWdlEditCommaField(J(c.value)), c.want) << c.value;

  // Text that spells true or false is recognised in other letter cases, and other text such as
  // "yes" passes through. A value that is neither text nor boolean gives "False", even the number
  // 1.
  struct Bool {
    const char* value;
    const char* want;
  } bools[] = {
      {"true", "True"}, {"false", "False"}, {R"("TRUE")", "True"}, {R"("False")", "False"},
      {R"("yes")", "yes"}, {"1", "False"}, {"null", "False"}, {"{}", "False"},
  };
  for (const auto& c : bools) EXPECT_EQ(wdl::FormatWdlEditPythonBool(J(c.value)), c.want) << c.value;

  // Text is sent bare, without quotes or escapes. Objects and lists become JSON with sorted keys
  // and with <, > and & escaped.
  struct Text {
    const char* value;
    const char* want;
  } texts[] = {
      {R"("<b>")", "<b>"},
      {R"({"z":1,"a":"<&>"})", R"({"a":"\u003c\u0026\u003e","z":1})"},
      {R"([{"a":1}])", R"([{"a":1}])"},
      {"null", "null"},
      {"1.5", "1.5"},
      {"false", "false"},
  };
  for (const auto& c : texts) EXPECT_EQ(wdl::WdlEditFieldText("k", J(c.value)).value(), c.want) << c.value;
}

std::map<std::string, std::string> FieldsOf(const std::string& body, const std::string& boundary,
                                            std::string* file = nullptr) {
  std::map<std::string, std::string> out;
  // The line end belongs to the delimiter searched for. The closing one has "--" after the
  // boundary instead, so it does not match and the loop ends there.
  const std::string delim = "--" + boundary + "\r\n";
  size_t pos = 0;
  while ((pos = body.find(delim, pos)) != std::string::npos) {
    pos += delim.size();
    const size_t head_end = body.find("\r\n\r\n", pos);
    const std::string head = body.substr(pos, head_end - pos);
    const size_t data_end = body.find("\r\n--" + boundary, head_end);
    // The 4 skips the blank line (CR LF twice) between head and data.
    const std::string data = body.substr(head_end + 4, data_end - head_end - 4);
    // The 6 is the length of name=" and leads to the first character of the name. The search also
    // matches inside filename=", so the field's name has to come first in the head.
    const size_t n = head.find("name=\"") + 6;
    const std::string name = head.substr(n, head.find('"', n) - n);
    if (head.find("filename=\"blob\"") != std::string::npos && file != nullptr) {
      *file = name + ":" + data;
    } else {
      // A repeated name overwrites the earlier value, so a field sent twice goes unnoticed here.
      out[name] = data;
    }
    pos = data_end;
  }
  return out;
}

TEST(WdlEditForm, WholeForm) {
  // The details supply what is not edited. "unknown" must not be sent, and the list in omics
  // becomes "WGS,RNA".
  const auto detail = J(R"({"name":"wf","description":"old","is_subscribe":"no","subscribe_content":"",)"
                        R"("tag":null,"unknown":"x","omics":["WGS"," RNA ",""],"is_official":"true"})");
  wdl::EditParams p;
  p.current_version = "1.1.2";
  // An edit to an empty text is still an edit: it replaces "old" instead of falling back to it.
  p.fields.set("description", "");
  // Switching the subscription on while its content is empty brings in the defaults has_discount
  // and hasDiscount, both "yes". The value itself is sent in the case it was given.
  p.fields.set("is_subscribe", "YES");
  p.fields.set("workflow_tag", nullptr);
  auto built = wdl::BuildWdlEditMultipart(detail.as_object(), "P1", p, "BOUNDARY");
  ASSERT_TRUE(built.has_value()) << built.error();
  EXPECT_EQ(built->content_type, "multipart/form-data; boundary=BOUNDARY");
  // The helper writes here only for a file part, so an unchanged "none" proves that there was
  // none.
  std::string file = "none";
  const auto fields = FieldsOf(built->body, "BOUNDARY", &file);
  // With no new version given, new_version repeats the current one, and new_name is sent empty
  // instead of being left out.
  const std::map<std::string, std::string> want = {
      {"name", "wf"},           {"description", ""},          {"is_subscribe", "YES"},
      {"subscribe_content", R"({"has_discount":"yes"})"},   {"hasDiscount", "yes"},
      {"workflow_tag", "null"}, {"omics", "WGS,RNA"},        {"is_official", "True"},
      {"new_name", ""},         {"version", "1.1.2"},        {"new_version", "1.1.2"},
      {"project", "P1"},
  };
  EXPECT_EQ(fields, want);
  EXPECT_EQ(file, "none");  // no source, no file part
}

TEST(WdlEditForm, SubscribeDefaultsOnlyForAnEditedYes) {
  const auto detail = J(R"({"is_subscribe":"yes","hasDiscount":"no","subscribe_content":{"x":1}})");
  wdl::EditParams p;
  p.current_version = "1";
  auto plain = wdl::BuildWdlEditMultipart(detail.as_object(), "P", p, "B");
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(FieldsOf(plain->body, "B").count("subscribe_content"), 1u);
  EXPECT_EQ(FieldsOf(plain->body, "B").at("subscribe_content"), R"({"x":1})");

  // The edit now says yes as well, but the details already hold a discount choice and content, and
  // the defaults must not replace them.
  p.fields.set("is_subscribe", "yes");
  auto edited = wdl::BuildWdlEditMultipart(detail.as_object(), "P", p, "B");
  ASSERT_TRUE(edited.has_value());
  EXPECT_EQ(FieldsOf(edited->body, "B").at("hasDiscount"), "no");  // kept
  EXPECT_EQ(FieldsOf(edited->body, "B").at("subscribe_content"), R"({"x":1})");
}

}  // namespace
