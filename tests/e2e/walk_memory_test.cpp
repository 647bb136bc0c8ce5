// The walks over every page (workflow ls -a, image ls -a and the project
// walk of project ls and project switch) at their bounds, in every output
// form: a million tiny records, records as the platform sends them up to
// the most their rows may take and past it, the widest pages a walk reads
// arriving once its rows are near their bound, honest later pages of over
// a million values, and answers past the bounds of a later page or a
// look-up. Each run ends with its
// listing or a clear error under the command's own code, within the memory
// budget of e2e/memory_budget.h (each a test of its own: a few seconds).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/memory_budget.h"
#include "e2e/walk_pages.h"

namespace {

using ::testing::HasSubstr;

using namespace walktest;

constexpr size_t kPage = 50000;  // the most records a page may bring

std::string Tiny(size_t) { return "{}"; }

// Records as the platform sends them, each told apart by its number.
std::string Workflow(size_t i) {
  const std::string n = std::to_string(i);
  return R"({"id":"wf-)" + n + R"(","name":"workflow_)" + n +
         R"(","user_name":"alice","create_at":"2024-05-06T07:08:09Z","update_at":"2024-05-07T07:08:09Z",)"
         R"("project":"P1","workflow_type":"WDL","status":"active","is_edit":"1","version_list":[{"version":)"
         R"("1.0.0","description":"Aligns reads and calls variants for sample set )" +
         n + R"(","workflow_tag":"wgs,align","billing_type":"0","official_workflow":"no"}]})";
}
std::string Image(size_t i) {
  const std::string n = std::to_string(i);
  return R"({"id":)" + n + R"(,"image_name":"bwa_)" + n + R"(","image_url":"registry.example.org/lib/bwa_)" + n +
         R"(","image_tags":" align ","root_type":"2","username":"alice","create_time":"2024-05-06 07:08:09",)"
         R"("image_desc":"Burrows-Wheeler aligner with samtools for set )" +
         n + R"(","base_image_type":"1","tools":"{\"shell\":[{\"name\":\"bwa\",\"version\":\"0.7.17\"},)"
             R"({\"name\":\"samtools\",\"version\":\"1.17\"}]}"})";
}

// The lines of a file, counted as it is read.
size_t FileLines(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  size_t lines = 0;
  char buf[1 << 16];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    lines += static_cast<size_t>(std::count(buf, buf + in.gcount(), '\n'));
  }
  return lines;
}

// The answers of a walk's pages, made when a test runs (never when the tests
// are listed): pages 1 to `full` by `page(n)`, every other page `rest()`.
struct Pages {
  size_t full;
  std::function<std::string(size_t n)> page;
  std::function<std::string()> rest;
};

// A walk: the pages a server sends, the command, and what it ends with.
struct Walk {
  std::string name;
  std::vector<std::string> args;  // "EXPORT" stands for the export file
  const char* path;
  // The query value that names page n (from 1): the page's number, or with
  // `step` its offset.
  const char* key;
  size_t step;
  Pages pages;
  // A run that lists: the lines its output (or export) comes to. Else the
  // error it ends with.
  size_t want_lines;
  std::string want_error;
  int want_exit = 1;
  // Other answers the run asks for (the look-ups).
  std::function<void(fake::FakePlatform&)> serve_more = nullptr;
};

class WalkMemory : public testsupport::MemoryBudget, public ::testing::WithParamInterface<Walk> {
 protected:
  void Serve(const Walk& w) {
    fp.On("GET", w.path, fake::Answer::Json(w.pages.rest()));
    for (size_t n = 1; n <= w.pages.full; ++n) {
      const std::string value = std::to_string(w.step > 0 ? w.step * (n - 1) : n);
      fp.AddRule(fake::Rule{"GET", w.path, {{w.key, value}}, {fake::Answer::Json(w.pages.page(n))}});
    }
    fp.On("POST", "/api/task/vornTask/getProjectTaskStatistics", fake::Answer::Json(R"({"code":0,"data":{}})"));
    fp.On("POST", "/api/billing/vornBillingProject/listRecord_body", fake::Answer::Json(R"({"code":0,"data":[]})"));
    if (w.serve_more) w.serve_more(fp);
  }
};

TEST_P(WalkMemory, EndsWithinTheBudget) {
  const Walk& w = GetParam();
  Serve(w);
  const std::filesystem::path out = env.home() / "out.txt";
  const std::filesystem::path file = env.home() / "export.tsv";
  std::vector<std::string> args = w.args;
  for (auto& a : args) {
    if (a == "EXPORT") a = file.string();
  }
  auto r = RunWithinBudgetTo(args, out);
  RecordProperty("peak_kib", std::to_string(r.peak_rss_kib));
  if (w.want_error.empty()) {
    ASSERT_EQ(r.exit_code, 0) << r.err.substr(0, 300);
    EXPECT_EQ(FileLines(std::filesystem::exists(file) ? file : out), w.want_lines);
  } else {
    // The error on standard error, or in the JSON envelope for --output json.
    std::ifstream in(out);
    const std::string printed = r.err + std::string(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(r.exit_code, w.want_exit);
    EXPECT_THAT(printed, HasSubstr(w.want_error)) << printed.substr(0, 300);
    EXPECT_FALSE(std::filesystem::exists(file));
  }
}

std::string ParamName(const ::testing::TestParamInfo<Walk>& info) { return info.param.name; }
// A walk as the test's name shows it (its name).
void PrintTo(const Walk& w, std::ostream* os) { *os << w.name; }

using PageAnswer = std::string (*)(size_t total, const std::string& records);

// `n` records made by `record(i)`, comma-separated.
std::string Records(size_t n, std::string (*record)(size_t)) {
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    if (i) s += ',';
    s += record(i);
  }
  return s;
}

// `full` pages of 50,000 records made by `record` in a list of `total`, the
// pages past them empty.
Pages Full(PageAnswer answer, size_t total, size_t full, std::string (*record)(size_t)) {
  auto made = std::make_shared<std::string>();  // the one page, made once
  return {full,
          [=](size_t) {
            if (made->empty()) *made = answer(total, Records(kPage, record));
            return *made;
          },
          [=] { return answer(total, ""); }};
}

constexpr size_t kMillion = 1000000;
// A table's lines besides its rows: three rules, the header and the page line.
constexpr size_t kTableLines = 5;
// The lines of a JSON listing besides its records' own: the envelope.
constexpr size_t kJSONLines = 20;

// A workflow record is ten lines of JSON (its eight members and its braces),
// an image record without build columns nine, with them eleven.
std::vector<Walk> TinyWalks() {
  const Pages wf = Full(WorkflowPage, kMillion, 20, Tiny);
  const Pages img = Full(ImagePage, kMillion, 20, Tiny);
  // The project walk ends at the list's count; each page's first record
  // tells it apart from the page before.
  const Pages projects = {20,
                          [](size_t n) {
                            return SearchPage(kMillion, R"({"id":)" + std::to_string(n) + "}," +
                                                            Records(kPage - 1, Tiny));
                          },
                          [] { return SearchPage(kMillion, ""); }};
  return {
      {"WorkflowTable", {"workflow", "ls", "-a"}, kWorkflows, "offset", 1000, wf, kMillion + kTableLines, ""},
      {"WorkflowJson", {"workflow", "ls", "-a", "--output", "json"}, kWorkflows, "offset", 1000, wf,
       kMillion * 10 + kJSONLines, ""},
      {"WorkflowNdjson", {"workflow", "ls", "-a", "--output", "ndjson"}, kWorkflows, "offset", 1000, wf, kMillion + 1,
       ""},
      {"WorkflowExport", {"workflow", "ls", "-a", "--file", "EXPORT"}, kWorkflows, "offset", 2000, wf, kMillion + 1,
       ""},
      {"PublicWorkflowJson", {"workflow", "ls", "-p", "-a", "--output", "json"}, kPublicSearch, "page", 0,
       Full(SearchPage, kMillion, 20, Tiny), kMillion * 10 + kJSONLines, ""},
      {"ImageTable", {"image", "ls", "-a"}, kImages, "page", 0, img, kMillion + kTableLines, ""},
      {"ImageJson", {"image", "ls", "-a", "--output", "json"}, kImages, "page", 0, img, kMillion * 9 + kJSONLines, ""},
      {"ImageNdjson", {"image", "ls", "-a", "--output", "ndjson"}, kImages, "page", 0, img, kMillion + 1, ""},
      {"ImageExport", {"image", "ls", "-a", "--file", "EXPORT"}, kImages, "page", 0, img, kMillion + 1, ""},
      // No record passes the filters, none has the name.
      {"ProjectList", {"project", "ls", "--id", "P", "--name", "gene"}, kProjects, "page", 0, projects, 4, ""},
      {"ProjectSwitch", {"project", "switch", "--name", "gene"}, kProjects, "page", 0, projects, 0,
       "no project with exact name", 5},
      // 21 pages of 50,000: the walk ends on the page that brings one record
      // more than a million.
      {"WorkflowPast", {"workflow", "ls", "-a", "--output", "json"}, kWorkflows, "offset", 1000,
       Full(WorkflowPage, kMillion, 21, Tiny), 0, "too many records: more than 1000000 in one listing"},
      {"ImagePast", {"image", "ls", "-a", "--file", "EXPORT"}, kImages, "page", 0, Full(ImagePage, kMillion, 21, Tiny),
       0, "too many records: more than 1000000 in one listing"},
  };
}

INSTANTIATE_TEST_SUITE_P(AMillionTinyRecords, WalkMemory, ::testing::ValuesIn(TinyWalks()), ParamName);

const char* const kTooLarge = "too large: the records of one listing take more than 160 MiB";

// Records as the platform sends them: 850,000 workflows or 650,000 images
// take about 150 MiB as rows; 900,000 workflows or 750,000 images pass
// 160 MiB.
std::vector<Walk> RealisticWalks() {
  return {
      {"WorkflowJson", {"workflow", "ls", "-a", "--output", "json"}, kWorkflows, "offset", 1000,
       Full(WorkflowPage, kMillion, 17, Workflow), 850000 * 10 + kJSONLines, ""},
      {"WorkflowExport", {"workflow", "ls", "-a", "--file", "EXPORT"}, kWorkflows, "offset", 2000,
       Full(WorkflowPage, kMillion, 17, Workflow), 850000 + 1, ""},
      {"WorkflowPast", {"workflow", "ls", "-a"}, kWorkflows, "offset", 1000, Full(WorkflowPage, kMillion, 18, Workflow),
       0, kTooLarge},
      {"ImageTable", {"image", "ls", "-a"}, kImages, "page", 0, Full(ImagePage, kMillion, 13, Image),
       650000 + kTableLines, ""},
      {"ImageNdjson", {"image", "ls", "-a", "--output", "ndjson"}, kImages, "page", 0,
       Full(ImagePage, kMillion, 13, Image), 650000 + 1, ""},
      {"ImagePast", {"image", "ls", "-a", "--file", "EXPORT"}, kImages, "page", 0,
       Full(ImagePage, kMillion, 15, Image), 0, kTooLarge},
  };
}

INSTANTIATE_TEST_SUITE_P(RecordsAsSent, WalkMemory, ::testing::ValuesIn(RealisticWalks()), ParamName);

// A page of 1,000 records whose `key` holds 50,000 characters each (page n's
// its own), an answer just within the 48 MiB a later page may take: three
// of them make rows of about 143 MiB.
std::string LongTexts(PageAnswer answer, size_t total, const char* key, size_t n) {
  const std::string text(50000, 'n');
  std::string records;
  records.reserve(1000 * (text.size() + 32));
  for (size_t i = 0; i < 1000; ++i) {
    if (i) records += ',';
    records += R"({")" + std::string(key) + R"(":"P)" + std::to_string(n * 1000 + i) + text + R"("})";
  }
  return answer(total, records);
}

// Three pages of long texts, then `rest` to the end of the list.
Pages AfterLongTexts(PageAnswer answer, size_t total, const char* key, std::function<std::string()> rest) {
  return Pages{3, [=](size_t n) { return LongTexts(answer, total, key, n); }, std::move(rest)};
}

// The page that takes the most memory once decoded whole among those a walk
// reads after its first (nearly its 1,000,000 values): 333 records of 3,000
// members each, named apart with 16 characters, which rows leave out. With
// `whole`, a number only the library reader takes makes it read the whole
// answer; else it is read record by record.
std::string Widest(PageAnswer answer, size_t total, const char* key, bool whole) {
  std::string records;
  for (size_t r = 0; r < 333; ++r) {
    records += r ? R"(,{")" : R"({")";
    records += std::string(key) + R"(":"P)" + std::to_string(r) + "\"";
    char name[32];
    for (size_t m = 0; m < 3000; ++m) {
      std::snprintf(name, sizeof name, R"(,"%016zu":0)", r * 3000 + m);
      records += name;
    }
    records += '}';
  }
  std::string page = answer(total, records);
  if (whole) page.insert(page.size() - 1, R"(,"z":1e-400)");
  return page;
}

// Rows near their most, then the widest pages a walk reads to the end of
// the list (the project walk ends on its second, which repeats the first).
std::vector<Walk> WidestWalks() {
  auto pages = [](PageAnswer answer, size_t total, const char* key, bool whole) {
    return AfterLongTexts(answer, total, key, [=] { return Widest(answer, total, key, whole); });
  };
  return {
      {"Workflow", {"workflow", "ls", "-a", "--output", "json"}, kWorkflows, "offset", 1000,
       pages(WorkflowPage, 6000, "name", false), 3999 * 10 + kJSONLines, ""},
      {"ImageReadWhole", {"image", "ls", "-a", "--output", "ndjson"}, kImages, "page", 0,
       pages(ImagePage, 12000, "image_name", true), 3999 + 1, ""},
      {"ProjectWalkReadWhole", {"project", "ls", "--id", "P", "--name", "gene"}, kProjects, "page", 0,
       pages(SearchPage, 6000, "code", true), 4, ""},
  };
}

INSTANTIATE_TEST_SUITE_P(WidestPagesBesideRows, WalkMemory, ::testing::ValuesIn(WidestWalks()), ParamName);

// The members of one object: 2,390,000 named apart with 16 characters
// (48 MiB), without its braces.
std::string ManyMembers() {
  std::string members;
  members.reserve(2390000 * 21);
  char member[32];
  for (size_t m = 0; m < 2390000; ++m) {
    std::snprintf(member, sizeof member, R"(%s"%016zu":0)", m ? "," : "", m);
    members += member;
  }
  return members;
}

// One object of ManyMembers(), which no command reads, in the answer `page`
// after a number only the library reader takes (else by itself).
std::string WithManyMembers(std::string page, bool library = true) {
  page.insert(1, std::string(library ? R"("z":1e-400,)" : "") + R"("x":{)" + ManyMembers() + "},");
  return page;
}

// A workflow with a description of 4,000 characters.
std::string Described(size_t i) {
  const std::string n = std::to_string(i);
  return R"({"id":"wf-)" + n + R"(","name":"workflow_)" + n +
         R"(","user_name":"alice","create_at":"2024-05-06T07:08:09Z","is_edit":"1","version_list":[{"version":)"
         R"("1.0.0","description":")" +
         std::string(4000, 'd') + R"(","workflow_tag":"wgs,align","billing_type":"0","official_workflow":"no"}]})";
}

// 1,000 workflows named with 46,000 characters, all priced under one id and
// billing type (46 MiB).
std::string PricedLongNames() {
  const std::string name(46000, 'n');
  std::string records;
  records.reserve(1000 * (name.size() + 64));
  for (size_t i = 0; i < 1000; ++i) {
    if (i) records += ',';
    records += R"({"id":"w","name":")" + name + R"(","version_list":[{"billing_type":"40102"}]})";
  }
  return WorkflowPage(1000, records);
}

const char* const kTooManyValues = "too many values: more than 1000000 in one JSON text";

// The bounds fit both ways: a long listing of records as the platform may
// send them lists, and the answers that take the most memory once decoded,
// arriving when the rows are near their bound (a later page) or beside a
// page of long rows (a look-up), are refused or left out within the budget.
std::vector<Walk> BoundsBothWays() {
  auto hostile = [](PageAnswer answer, size_t total, const char* key) {
    return AfterLongTexts(answer, total, key, [=] {
      return WithManyMembers(answer(total, R"({")" + std::string(key) + R"(":"Pz"})"));
    });
  };
  auto one_page = [](std::function<std::string()> page) { return Pages{0, nullptr, std::move(page)}; };
  return {
      // 26 pages of 1,000 (about 104 MB of rows), every page the same.
      {"ManyLongDescriptions", {"workflow", "ls", "-a"}, kWorkflows, "offset", 1000,
       one_page([] { return WorkflowPage(26000, Records(1000, Described)); }), 26000 + kTableLines, ""},
      {"WorkflowLaterPage", {"workflow", "ls", "-a", "--output", "json"}, kWorkflows, "offset", 1000,
       hostile(WorkflowPage, 4000, "name"), 0, kTooManyValues},
      {"ImageLaterPage", {"image", "ls", "-a", "--output", "ndjson"}, kImages, "page", 0,
       hostile(ImagePage, 8000, "image_name"), 0, kTooManyValues},
      {"ProjectWalkLaterPage", {"project", "ls", "--id", "P", "--name", "gene"}, kProjects, "page", 0,
       hostile(SearchPage, 4000, "code"), 0, kTooManyValues, 7},
      // The price is left out: its look-up's answer is past its bound.
      {"PriceLookUp", {"workflow", "ls", "--output", "json"}, kWorkflows, "offset", 1000, one_page(PricedLongNames),
       1000 * 10 + kJSONLines, "", 1, [](fake::FakePlatform& fp) {
         fp.On("GET", "/api/billing/vornSpecification/listRecord",
               fake::Answer::Json(WithManyMembers(R"({"code":0,"data":[{"price":"1"}]})")));
       }},
  };
}

INSTANTIATE_TEST_SUITE_P(BoundsBothWays, WalkMemory, ::testing::ValuesIn(BoundsBothWays()), ParamName);

// A workflow released `versions` times, each version with its description.
std::string Versioned(size_t i, size_t versions) {
  const std::string n = std::to_string(i);
  std::string s = R"({"id":"wf-)" + n + R"(","name":"workflow_)" + n +
                  R"(","user_name":"alice","create_at":"2024-05-06T07:08:09Z","update_at":"2024-05-07T07:08:09Z",)"
                  R"("project":"P1","workflow_type":"WDL","status":"active","is_edit":"1","version_list":[)";
  for (size_t v = 0; v < versions; ++v) {
    if (v) s += ',';
    s += R"({"version":"1.)" + std::to_string(v) + R"(.0","description":"Aligns reads and calls variants for set )" +
         n + R"(","workflow_tag":"wgs,align","billing_type":"0","official_workflow":"no"})";
  }
  return s + "]}";
}

// An image with the `layers` it is built of (which rows leave out).
std::string Layered(size_t i) {
  const std::string n = std::to_string(i);
  std::string layers;
  for (size_t l = 0; l < 130; ++l) {
    if (l) layers += ',';
    layers += R"({"digest":"sha256:)" + std::string(56, 'a') + std::to_string(100000000 + i * 100 + l) +
              R"(","size":)" + std::to_string(1000 + l) + R"(,"media_type":"application/vnd.oci.image.layer.v1"})";
  }
  std::string image = Image(i);
  image.insert(image.size() - 1, R"(,"layers":[)" + layers + "]");
  return image;
}

// A project as the project list sends it: 21 values.
std::string Project(size_t i) {
  const std::string n = std::to_string(i);
  const std::string member = R"({"user":{"username":"alice","email":"alice@example.org"},)"
                             R"("role":{"code":"project:leader","name":"Project leader"}})";
  return R"({"id":)" + n + R"(,"code":"PRJ)" + n + R"(","name":"Population study of coastal fish, cohort )" + n +
         R"(","status":1,"zone":"bj","createTime":"2024-05-06 07:08:09","projectLeader":)" + member +
         R"(,"currentDomainUser":)" + member + "}";
}

// Honest pages after the first of more than 1,000,000 values each, within
// the 48 MiB of a later page: every page of the list is the same answer,
// made once and served from one rule. The project walk ends on its second page, which repeats the
// first.
std::vector<Walk> HonestLaterPages() {
  auto same = [](std::function<std::string()> page) { return Pages{0, nullptr, std::move(page)}; };
  return {
      // 2,000 workflows of 92 versions a page (1.13 million values, 28 MB).
      {"WorkflowExport92Versions", {"workflow", "ls", "-a", "--file", "EXPORT"}, kWorkflows, "offset", 2000,
       same([] { return WorkflowPage(4000, Records(2000, [](size_t i) { return Versioned(i, 92); })); }),
       4000 + 1, ""},
      // 1,000 workflows of 180 versions a page (1.09 million values, 28 MB).
      {"WorkflowTable180Versions", {"workflow", "ls", "-a"}, kWorkflows, "offset", 1000,
       same([] { return WorkflowPage(3000, Records(1000, [](size_t i) { return Versioned(i, 180); })); }),
       3000 + kTableLines, ""},
      // 2,000 images of 130 layers a page (1.06 million values, 34 MB).
      {"ImageNdjson130Layers", {"image", "ls", "-a", "--output", "ndjson"}, kImages, "page", 0,
       same([] { return ImagePage(6000, Records(2000, Layered)); }), 6000 + 1, ""},
      // 50,000 projects a page for the walk's pages of 100 (1.05 million
      // values, 17 MB); none passes the filters.
      {"ProjectList50000APage", {"project", "ls", "--id", "P", "--name", "gene"}, kProjects, "page", 0,
       same([] { return SearchPage(100000, Records(kPage, Project)); }), 4, ""},
  };
}

INSTANTIATE_TEST_SUITE_P(HonestLaterPages, WalkMemory, ::testing::ValuesIn(HonestLaterPages()), ParamName);

// The widest values a later page read as it arrives may bring, after rows
// near their bound: a record of 2,390,000 members fails as a record past
// its bound, an object of as many beside the list as an answer past its
// own.
std::vector<Walk> WidestValuesReadAsTheyCome() {
  auto pages = [](PageAnswer answer, size_t total, const char* key, bool in_record) {
    return AfterLongTexts(answer, total, key, [=] {
      const std::string record = R"({")" + std::string(key) + R"(":"Pz")";
      if (in_record) return answer(total, record + "," + ManyMembers() + "}");
      return WithManyMembers(answer(total, record + "}"), false);
    });
  };
  const std::string record = "too many values: more than 1000000 in one record";
  return {
      {"WorkflowRecord", {"workflow", "ls", "-a", "--output", "json"}, kWorkflows, "offset", 1000,
       pages(WorkflowPage, 4000, "name", true), 0, record},
      {"ImageBesideTheList", {"image", "ls", "-a", "--output", "ndjson"}, kImages, "page", 0,
       pages(ImagePage, 8000, "image_name", false), 0, kTooManyValues},
      {"ProjectWalkRecord", {"project", "ls", "--id", "P", "--name", "gene"}, kProjects, "page", 0,
       pages(SearchPage, 4000, "code", true), 0, record, 7},
  };
}

INSTANTIATE_TEST_SUITE_P(WidestValuesReadAsTheyCome, WalkMemory, ::testing::ValuesIn(WidestValuesReadAsTheyCome()),
                         ParamName);

}  // namespace
