// Timings of the file-record decoder and of `vorn data ls --output json`.
//   build-tests/bench/data_bench [records=10000] [runs=20]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "client/client.h"
#include "config/config.h"
#include "data/ls.h"
#include "data/query.h"
#include "jsonv/json.h"
#include "support/fake_platform.h"
#include "support/vorn_process.h"

namespace {

using Clock = std::chrono::steady_clock;

// Fractional milliseconds, so that a step shorter than one millisecond does not round to zero.
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// One record with all 78 fields set, numbers sent as text where the platform does.
std::string FullRecord(int i) {
  // The fields are set from the index alone, so a given count yields the same page on every run.
  data::MetaQueryRecord r;
  r.ID = "id-" + std::to_string(i);
  r.ParentID = "parent";
  r.MetadataParentID = "mp";
  r.Name = "sample_" + std::to_string(i) + "_R1.fastq.gz";
  r.MenuName = "";
  r.SearchName = r.Name;
  r.DataType = i % 10 == 0 ? 1 : 0;
  // The LL suffix makes the product 64-bit: record 9,999 gets 9,999,029,997 bytes, more than 32
  // bits hold.
  r.FileSize = 1000003LL * i;
  r.CreateTime = "2024-05-06 07:08:09";
  r.Creator = "user";
  r.Path = "/Files/run/" + r.Name;
  r.MenuPath = "/Files/run";
  r.SystemType = "0";
  r.Sequence = std::to_string(i);
  std::string text = jsonv::Write(r.ToJSON());
  // The remaining optional texts, all filled.
  std::string extra;
  // These members are appended as JSON text rather than set on the record. Their values cycle
  // through v0 to v96, so record 100 gets "v3" in each of them; none needs escaping.
  for (const char* k : {"sampleId", "sampleNum", "sampleName", "omicsType", "species", "tissue", "sampleType",
                        "sampleIntegrity", "resultNote", "dyeType", "snId", "chipCategory", "chipSpecs", "productKit",
                        "cbLength", "cbStart", "barcodeLen", "umiLen", "barcodeStart", "umiStartPos", "umiLocation",
                        "readLen", "fastqType", "splitCount", "libraryType", "libraryNum", "subLibraryNum", "slide",
                        "lane", "barcode", "basicQualityValue", "q30", "q20", "readNum", "baseNum", "estErr",
                        "sequenceType", "sequencePlatform", "seqDownTime", "experimentProcess", "isMicroscopeFile",
                        "qcResultFile", "imageToolType", "iprVersion", "manufacture", "stitchedImage", "imageQcVersion",
                        "trackCrossQcPassFlag", "miravResepSwitch", "processId", "processVersion", "refrenece",
                        "taskId", "pid", "deliveryTime", "memo", "menuLabel", "canRead", "canWrite", "readAuth",
                        "writeAuth", "readPermission", "writePermission", "operateAuth"}) {
    extra += ",\"" + std::string(k) + "\":\"v" + std::to_string(i % 97) + "\"";
  }
  // Takes off the closing brace so that the members in extra, each led by its own comma, continue
  // the same object; the return puts the brace back. This needs Write to end its text with that
  // brace.
  text.pop_back();
  return text + extra + "}";
}

// Wraps n records in the platform's answer envelope, with total equal to n so that the page claims
// to be the whole result. A comma goes before each record but the first, and n = 0 gives an empty
// array.
std::string Page(int n) {
  std::string body = R"({"code":0,"data":{"total":)" + std::to_string(n) + R"(,"records":[)";
  for (int i = 0; i < n; ++i) body += (i ? "," : "") + FullRecord(i);
  return body + "]}}";
}

}  // namespace

// Takes three timings in turn: decoding alone, the listing in process, and the listing as a
// separate process. A failed check returns 1 before the figure of its step is printed.
int main(int argc, char** argv) {
  const int records = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 20;

  // 1. Decoding records from an answer.
  std::string answer = Page(records);
  // The clock starts once the answer text is built, so generating the records is not counted.
  auto t0 = Clock::now();
  auto parsed = jsonv::Parse(answer);
  auto t1 = Clock::now();
  data::MetaQueryPage page;
  auto ok = data::FromJSON(*parsed->get("data"), page);
  auto t2 = Clock::now();
  // The count is compared as well as the result, so a decoder that dropped records could not pass
  // for a fast one.
  if (!ok || static_cast<int>(page.records.size()) != records) {
    std::fprintf(stderr, "decode failed\n");
    return 1;
  }
  std::printf("answer of %d full records: %.1f MiB\n", records, answer.size() / 1048576.0);
  std::printf("  parse JSON:            %8.2f ms\n", Ms(t1 - t0));
  // Milliseconds times 1000 over the count: 50 ms for 10,000 records is 5 us each.
  std::printf("  decode records:        %8.2f ms (%.2f us/record)\n", Ms(t2 - t1), Ms(t2 - t1) * 1000 / records);

  // 2. The listing over a page of 200 full records, in process and as the binary.
  fake::FakePlatform fp;
  // The page is built once, here, outside both timed loops; the in-process client and the binary
  // are both served from this rule.
  fp.On("POST", data::kMetaQueryPath, fake::Answer::Json(Page(200)));
  client::Settings s;
  s.base_url = fp.BaseURL();
  client::Client http(s, nullptr);
  config::Config cfg;
  cfg.CurrentProject = "P1";
  size_t out_size = 0;
  auto t3 = Clock::now();
  for (int i = 0; i < runs; ++i) {
    // A new stream for each run keeps output from piling up, so out_size ends as the size of one
    // listing, not of all runs.
    std::ostringstream w;
    data::LsOptions o;
    o.paths = {""};
    o.long_form = true;
    // Equal to the number of records in the page served above; change both together.
    o.page_size = 200;
    auto shown = data::RunLs(&cfg, http, o);
    if (!shown) return 1;
    shown->options.push_back(output::WithOutput(output::Format::Json));
    shown->options.push_back(output::WithWriter(w));
    if (!output::Emit(shown->payload, shown->options)) return 1;
    out_size = w.str().size();
  }
  auto t4 = Clock::now();
  std::printf("data ls -l --output json, 200 records, in process (incl. loopback HTTP): %.2f ms/run (%zu bytes out)\n",
              Ms(t4 - t3) / runs, out_size);

  testsupport::VornEnv env;
  // The child process cannot see the Settings and Config built above, so the same server address
  // and project reach it through a file. It is written before the clock starts.
  env.WriteConfig("base_url: " + fp.BaseURL() + "\nencrypt: false\ncurrent_project: P1\nhistory_enabled: false\n");
  auto t5 = Clock::now();
  for (int i = 0; i < runs; ++i) {
    // No long-form flag is passed here, unlike the in-process loop, so the two figures differ by
    // more than the cost of starting a process.
    auto r = env.Run({"data", "ls", "--page-size", "200", "--output", "json"});
    if (r.exit_code != 0) {
      std::fprintf(stderr, "vorn failed: %s\n", r.err.c_str());
      return 1;
    }
  }
  auto t6 = Clock::now();
  std::printf("vorn data ls --page-size 200 --output json, whole process: %.2f ms/run\n", Ms(t6 - t5) / runs);
  return 0;
}
