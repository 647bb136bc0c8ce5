// Error texts that quote what an answer, a file or a tool's command holds
// quote its start only, cut as text::CapQuoted cuts it, whatever its length.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "client/response.h"
#include "config/token_bundle.h"
#include "data/flex.h"
#include "jsonv/json.h"
#include "support/xlsx_builder.h"
#include "terminal/http_exchange.h"
#include "text/untrusted.h"
#include "transfer/ossutil.h"
#include "transfer/tos_endpoint.h"
#include "wdl/job_steps.h"
#include "wdl/xlsx.h"

namespace {

// Far past the bound, and a multiple of no cut the code makes.
const std::string kLong = std::string(size_t{1} << 20, 'x');

// A success gives "<no error>", which matches no expected start, so an input that is wrongly
// accepted fails its row.
std::string Error(const tl::expected<void, std::string>& r) { return r ? "<no error>" : r.error(); }

// Each row hands a different reader a bad value of about 1 MiB and returns the error text. The
// readers are wrapped in functions so that they run inside the loop, where a failure is reported
// with the name of its row.
TEST(QuotedOutsideText, ErrorsQuoteTheStartOnly) {
  struct Case {
    const char* what;
    std::function<std::string()> error;
    std::string starts;  // the error's text up to the quoted value
  } cases[] = {
      {"a whole number that is no number",
       [] {
         data::FlexInt n;
         return Error(data::FromJSON(jsonv::Value(kLong), n));
       },
       "cannot parse \"xxx"},
      {"a whole number out of range",
       [] {
         // The text is a 1 with 1048576 zeros and the exponent -1048276, which is 10 to the power
         // 300. It therefore agrees with the double beside it: a whole number, but far too large
         // for an integer.
         data::FlexInt n;
         return Error(data::FromJSON(jsonv::Value::Number(1e300, "1" + std::string(kLong.size(), '0') + "e-" +
                                                                     std::to_string(kLong.size() - 300)),
                                     n));
       },
       "integer \"1000"},
      {"the answer's code as a fraction",
       [] {
         // The added zeros make the number's text long without changing its value of 0.5.
         client::Response r;
         return Error(client::DecodeEnvelope(R"({"code":0.5)" + std::string(kLong.size(), '0') + "}", r));
       },
       "cannot decode number 0.5000"},
      {"a body that is not JSON",
       [] {
         // A raw control byte is not allowed inside a JSON string, so parsing fails only after the
         // long run of x has been read.
         client::Response r;
         r.RawBody = "\"" + kLong + "\x01\"";
         auto parsed = r.ParseBody();
         return parsed ? std::string("<no error>") : parsed.error();
       },
       "[json.exception.parse_error.101]"},
      {"an assistant answer that is not JSON",
       [] {
         auto o = terminal::detail::DecodeObject("\"" + kLong + "\x01\"");
         return o ? std::string("<no error>") : o.error();
       },
       "[json.exception.parse_error.101]"},
      {"a job step's name",
       [] {
         // The long name is the key, and the value 1 is no valid step, so the error has to name
         // the key.
         jsonv::Object steps = jsonv::Object::Map();
         steps.set(kLong, jsonv::Value(1));
         auto s = wdl::DecodeStepMap(jsonv::Value(std::move(steps)));
         return s ? std::string("<no error>") : s.error();
       },
       "step xxx"},
      {"a value from the server with a control character",
       [] { return text::ControlRefusal("project code", "p1\n" + kLong); }, "project code \"p1\\nxxx"},
      {"a storage endpoint",
       [] {
         auto e = transfer::tos::ParseEndpoint("ftp://" + kLong);
         return e ? std::string("<no error>") : e.error();
       },
       "invalid endpoint \"ftp://xxx"},
      {"a flag of the server's download command",
       [] {
         auto v = transfer::ValidateCommand({"ossutil", "cp", "--" + kLong}, "ossutil");
         return v ? std::string("<no error>") : v.error().Error();
       },
       "Unknown data module error: ossutil flag \"--xxx"},
      {"an expiry time",
       [] {
         auto t = config::ParseExpiryTime(kLong);
         return t ? std::string("<no error>") : t.error();
       },
       "unparseable expiry time: \"xxx"},
      {"a workbook's cell reference",
       [] {
         // The workbook is well formed apart from its cell reference, whose column name is about a
         // million letters long.
         auto rows = wdl::ReadFirstSheetRows(testsupport::BuildXlsx(
             {.sheets = {{"in", "<row r=\"1\"><c r=\"" + std::string(kLong.size(), 'A') + "1\"><v>1</v></c></row>"}}}));
         return rows ? std::string("<no error>") : rows.error().text;
       },
       "xl/worksheets/sheet1.xml: cell AAA"},
  };
  for (const auto& c : cases) {
    const std::string e = c.error();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(e.rfind(c.starts, 0), 0u) << c.what << ": " << e.substr(0, 200);
    // Three times the bound leaves room for the words around the quoted value, yet is far below
    // the length of the input. The messages cut the text as well, so that a failure does not print
    // a megabyte.
    EXPECT_LT(e.size(), 3 * text::kQuotedTextBytes) << c.what << ": " << e.substr(0, 200);
    // The ellipsis shows the reader that the value was cut.
    EXPECT_NE(e.find("…"), std::string::npos) << c.what << ": " << e.substr(0, 200);
  }
}

}  // namespace
