// How the delete and edit commands report the workflow service's failures,
// and the reasons listed per deleted target.
#include <gtest/gtest.h>

#include "codes/cli_error.h"
#include "jsonv/json.h"
#include "wdl/edit.h"
#include "wdl/errors.h"
#include "wdl/lookup.h"
#include "wdl/rm.h"

namespace {

// A failed request as the platform client reports it.
codes::CliError HTTPFailure(int status, const char* msg) {
  jsonv::Object d = jsonv::Object::Map();
  d.set("http_status", status);
  // An api_code of 0 leaves the status and the message as all there is to tell these failures
  // apart.
  d.set("api_code", 0);
  d.set("api_msg", msg);
  return codes::NewFromEntry(codes::MapHTTP(status), jsonv::Value(std::move(d)));
}
// The counterpart of the above: the service's own code is set and there is no http_status, so a
// mapping that looked at the status alone would miss it.
codes::CliError CodeFailure(int api_code, const char* msg) {
  jsonv::Object d = jsonv::Object::Map();
  d.set("api_code", api_code);
  d.set("api_msg", msg);
  return codes::NewFromEntry(codes::MapAPI(api_code, "workflow"), jsonv::Value(std::move(d)));
}
// Status 0 stands for a request that got no response.
codes::CliError NoAnswer() { return codes::NewFromEntry(codes::MapHTTP(0), codes::ErrorDetail("timeout")); }

TEST(WdlErrors, HTTPStatusOfTheDetails) {
  // Fractions are cut toward zero, so 403.9 gives 403 and -2.5 gives -2. Numbers beyond 64 bits,
  // such as 9.3e18, give 0, as do text, a missing key and details that are no object.
  struct Case {
    const char* details;
    int64_t want;
  } cases[] = {
      {R"({"http_status":404})", 404},   {R"({"http_status":403.9})", 403}, {R"({"http_status":-2.5})", -2},
      {R"({"http_status":1e300})", 0},   {R"({"http_status":"404"})", 0},   {R"({})", 0},
      {R"({"http_status":9.3e18})", 0},  {R"([404])", 0},
  };
  for (const auto& c : cases) {
    auto d = jsonv::Parse(c.details);
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(wdl::CliErrorHTTPStatus(codes::New(30001, *d)), c.want) << c.details;
  }
}

TEST(WdlErrors, RmMapping) {
  // A message naming an official or built-in workflow turns a plain 500 into "protected".
  // Permission and not-found are recognised by status or by code, whatever the message says. The
  // field is the general error type so that a plain error, which has no code, can be a row; it is
  // reported as not found.
  struct Case {
    codes::Error err;
    int code;
    const char* hint;
  } cases[] = {
      {HTTPFailure(500, "Official workflow"), 30005, "Protected workflow w cannot be deleted"},
      {HTTPFailure(500, "内置流程"), 30005, "Protected workflow w cannot be deleted"},
      {HTTPFailure(403, ""), 30003, "No permission to delete workflow w"},
      {CodeFailure(30003, "version x"), 30003, "No permission to delete workflow w"},
      {HTTPFailure(404, "gone"), 30001, "Workflow w not found"},
      {CodeFailure(30601, ""), 30001, "Workflow w not found"},
      {codes::Error::Plain("unmarshal wdl list: bad"), 30001, "Workflow w not found"},
      {NoAnswer(), 99999, nullptr},
      {HTTPFailure(500, "boom"), 99999, nullptr},
  };
  for (const auto& c : cases) {
    const codes::CliError got = wdl::MapWdlRmAPIError(c.err, "w");
    EXPECT_EQ(got.CliCode(), c.code) << c.err.Text();
    // A null hint marks the rows that fall through to the general code, where only the code is
    // compared.
    if (c.hint != nullptr) {
      EXPECT_EQ(got.Hint("en"), c.hint) << c.err.Text();
    }
  }
  // The empty message must stay empty after the mapping and not be filled with the hint or another
  // text.
  EXPECT_EQ(wdl::CliErrorAPIMsg(wdl::MapWdlRmAPIError(HTTPFailure(403, ""), "w")), "");
  EXPECT_EQ(wdl::MapWdlRmAPIError(NoAnswer(), "w").ExitCode(), 8);  // unchanged
}

TEST(WdlErrors, EditMapping) {
  // The status comes before the message: "version denied" with 403 is a permission error, not a
  // version one. A 400 whose text says the version exists, in English or Chinese, becomes 30607.
  // Failures not recognised are issued again if they carry a message, which can change the exit
  // code: 401 gives 7 with "expired" and keeps 3 without a message.
  struct Case {
    codes::CliError err;
    int code;
    int exit;
    const char* hint_en;
  } cases[] = {
      {HTTPFailure(403, "version denied"), 30603, 4, "No permission to edit workflow ID"},
      {HTTPFailure(404, ""), 30601, 5, "Workflow ID version 1.0 not found"},
      {CodeFailure(30601, "gone"), 30601, 5, "Workflow ID version 1.0 not found"},
      {HTTPFailure(400, "Version exists"), 30607, 2, "Version exists"},
      {HTTPFailure(400, "新版本已存在"), 30607, 2, "新版本已存在"},
      {CodeFailure(30501, "disk full"), 30501, 1, "disk full"},
      {CodeFailure(39999, "odd"), 30099, 7, "odd"},        // the fallback code re-issued: the system row
      {HTTPFailure(401, "expired"), 60099, 7, "expired"},  // re-issued: no registry row
      {HTTPFailure(401, ""), 60099, 3, nullptr},           // unchanged
      {NoAnswer(), 99999, 8, nullptr},
      {HTTPFailure(500, ""), 99999, 7, nullptr},
  };
  for (const auto& c : cases) {
    const codes::CliError got = wdl::MapWdlEditAPIError(c.err, "ID", "1.0");
    EXPECT_EQ(got.CliCode(), c.code) << c.err.Error();
    EXPECT_EQ(got.ExitCode(), c.exit) << c.err.Error();
    if (c.hint_en != nullptr) {
      EXPECT_EQ(got.Hint("en"), c.hint_en) << c.err.Error();
      // An error issued anew carries its own details, so the status of the original request must
      // be gone. Rows without a hint skip this check.
      EXPECT_EQ(got.data.get("http_status"), nullptr) << c.err.Error();
    }
  }
}

TEST(WdlErrors, RmResultMessage) {
  // The text depends on the code alone, except for 30501, where a detail message replaces the
  // general "Workflow update failed". An unknown code ends in the internal error text.
  struct Case {
    codes::CliError err;
    const char* want;
  } cases[] = {
      {wdl::WdlRmVersionNotFoundErr("a", "1"), "Workflow version not found"},
      {wdl::WdlRmNotFoundErr("a"), "Workflow not found"},
      {codes::New(30003), "Permission denied"},
      {codes::New(30004), "Parameter error"},
      {codes::New(30005), "Cannot delete protected workflow"},
      {wdl::WdlError(30501, {{"detail_message_en", "why"}}), "why"},
      {codes::New(30501), "Workflow update failed"},
      {codes::New(12345), "Internal system error"},
  };
  for (const auto& c : cases) EXPECT_EQ(wdl::WdlRmResultMessage(&c.err), c.want) << c.err.CliCode();
  // A null pointer means there was no failure to describe, shown as a dash.
  EXPECT_EQ(wdl::WdlRmResultMessage(nullptr), "-");
}

TEST(WdlRows, HasVersion) {
  // Versions are compared as exact text: "1.0" does not match "1.0.0", nor "1.0 " with its
  // trailing blank. A number is compared by its written form, so 2 matches "2", and the bare text
  // before it in that list does not stop the search. A version_list that is missing or not a list
  // has no versions.
  struct Case {
    const char* row;
    const char* version;
    bool want;
  } cases[] = {
      {R"({"version_list":[{"version":"1.0.0"}]})", "1.0", false},
      {R"({"version_list":[{"version":"1.0.0"}]})", "1.0.0", true},
      {R"({"version_list":["1.0",{"version":2}]})", "2", true},
      {R"({"version_list":[{"version":"1.0 "}]})", "1.0", false},
      {R"({"version_list":{"version":"1.0"}})", "1.0", false},
      {R"({})", "1.0", false},
  };
  for (const auto& c : cases) {
    auto row = jsonv::Parse(c.row);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(wdl::WdlRowHasVersion(row->as_object(), c.version), c.want) << c.row << " " << c.version;
  }
}

}  // namespace
