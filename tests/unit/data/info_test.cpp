/*
 * Checks how a path is turned into a parent and name for an info look-up, and how a metadata
 * record is printed as labelled text. Records are decoded from JSON, rendered into a string stream
 * and then compared whole, line by line or by fragment. Directory records give a short view of
 * three lines, while other records give the long file view with its sections. Expected texts
 * include the line breaks, so label order and blank lines are part of what is fixed here.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "data/info.h"

namespace {

// Uses EXPECT because gtest's ASSERT macros need a void function, so a bad record is reported and
// the test carries on.
data::MetaQueryRecord Rec(const char* json) {
  data::MetaQueryRecord r;
  EXPECT_TRUE(r.UnmarshalJSON(json));
  return r;
}

std::string View(const data::MetaQueryRecord& r) {
  std::ostringstream w;
  data::WriteDataInfoView(w, r);
  return w.str();
}

// Splits at line breaks and keeps empty lines, which the index checks depend on. Text after the
// last line break would be dropped.
std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> out;
  for (size_t p = 0, q; (q = s.find('\n', p)) != std::string::npos; p = q + 1) out.push_back(s.substr(p, q - p));
  return out;
}

// Relative paths start from the working directory, an empty one standing for /Files. From
// /Files/a, "../d/" becomes /Files/d and splits into "/Files" and "d". Both "/" and a step above
// /Files land on the root entry, which has an empty parent.
TEST(InfoLookupTarget, ResolvesAgainstCwd) {
  struct Case {
    const char* cwd;
    const char* path;
    const char* parent;
    const char* name;
  } cases[] = {
      {"/Files", "/", "", "Files"},
      {"/Files", "..", "", "Files"},
      {"/Files", "/Files/", "", "Files"},
      {"", "x.txt", "/Files", "x.txt"},
      {"/Files/a", "b/c.txt", "/Files/a/b", "c.txt"},
      {"/Files/a", "../d/", "/Files", "d"},
      {"/Files/a", "/Files/raw/./s.fq", "/Files/raw", "s.fq"},
  };
  for (const auto& c : cases) {
    auto [parent, name] = data::InfoLookupTarget(c.cwd, c.path);
    EXPECT_EQ(parent, c.parent) << c.cwd << " " << c.path;
    EXPECT_EQ(name, c.name) << c.cwd << " " << c.path;
  }
}

// dataType selects this view as the number 1 or the string "1". Each comma in the label becomes
// two blanks, so ",," prints four, and an empty menuPath still gives a path with a leading slash.
TEST(DataInfoView, Directory) {
  struct Case {
    const char* record;
    const char* view;
  } cases[] = {
      {R"({"dataType":1,"menuPath":"/Files/","menuName":"raw","menuLabel":"a,b"})",
       "文件夹名称：raw\n文件夹路径：/Files/raw\n文件夹标签：a  b\n"},
      {R"({"dataType":1,"menuPath":"","menuName":"raw"})", "文件夹名称：raw\n文件夹路径：/raw\n文件夹标签：\n"},
      {R"({"dataType":"1","menuPath":"/Files/x","menuName":"y","menuLabel":",,"})",
       "文件夹名称：y\n文件夹路径：/Files/x/y\n文件夹标签：    \n"},
  };
  for (const auto& c : cases) EXPECT_EQ(View(Rec(c.record)), c.view) << c.record;
}

// Missing fields keep their label with nothing after it. The four label groups hold 2, 8, 41 and 8
// lines, and each of the three breaks adds an empty line and a heading, which makes 65. Adding a
// label shifts the indexes below it.
TEST(DataInfoView, EmptyFileRecordShowsEveryLabel) {
  auto lines = Lines(View(Rec(R"({"dataType":0})")));
  ASSERT_EQ(lines.size(), 59u + 6u);  // 59 labels, three empty lines and three headings
  size_t labelled = 0;
  for (const auto& l : lines) {
    // The full-width colon takes three bytes in UTF-8, hence the three-byte comparison. The length
    // test comes first because size() - 3 would wrap around on a shorter line.
    if (l.size() >= 3 && l.compare(l.size() - 3, 3, "：") == 0) ++labelled;
  }
  EXPECT_EQ(labelled, 59u);
  EXPECT_EQ(lines[0], "文件名称：");
  EXPECT_EQ(lines[1], "实体ID：");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], "样本信息");
  EXPECT_EQ(lines[4], "样本编号：");
  EXPECT_EQ(lines[12], "");
  EXPECT_EQ(lines[13], "实验信息");
  EXPECT_EQ(lines[14], "染色类型：");
  EXPECT_EQ(lines[37], "Q30(%)：");
  EXPECT_EQ(lines[54], "MiravResepSwitch：");
  EXPECT_EQ(lines[55], "");
  EXPECT_EQ(lines[56], "任务信息");
  EXPECT_EQ(lines[57], "流程名称：");
  EXPECT_EQ(lines.back(), "备注：");
}

// sampleId fills the entity id line while sampleNum fills the sample number line, so the two are
// easy to swap.
TEST(DataInfoView, FileFieldsInPlace) {
  auto r = Rec(R"({"dataType":0,"name":"a.fq","sampleId":"E1","sampleNum":"N1","snId":"C1","sequence":12,)"
               R"("q30":"93.1","processId":"wgs","processVersion":"1.2","refrenece":"hg38","creator":"u",)"
               R"("memo":"m","fileSize":5,"createTime":"2024"})");
  const std::string v = View(r);
  // Each fragment ends in a line break, so a value with something extra behind it doesn't match,
  // and fragments spanning several labels fix their order.
  for (const char* want : {"文件名称：a.fq\n实体ID：E1\n", "样本编号：N1\n", "芯片编号：C1\n", "顺序：12\n",
                           "Q30(%)：93.1\n", "流程名称：wgs\n流程版本号：1.2\n参考基因组：hg38\n", "创建人：u\n",
                           "备注：m\n"}) {
    EXPECT_NE(v.find(want), std::string::npos) << want << "\n" << v;
  }
  // Size and creation time are only in the JSON payload.
  EXPECT_EQ(v.find("2024"), std::string::npos);
}

// The same raw value is worded differently per label: 1 becomes 是 in one and True in the other.
// Values other than 0 and 1 pass through unchanged.
TEST(DataInfoView, MappedFlags) {
  struct Case {
    const char* value;
    const char* analysis;
    const char* pass;
  } cases[] = {
      {"1", "是", "True"},
      {"0", "否", "False"},
      {"2", "2", "2"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    std::string json = std::string(R"({"isMicroscopeFile":")") + c.value + R"(","trackCrossQcPassFlag":")" +
                       c.value + R"("})";
    const std::string v = View(Rec(json.c_str()));
    EXPECT_NE(v.find(std::string("是否用于分析：") + c.analysis + "\n"), std::string::npos) << c.value;
    EXPECT_NE(v.find(std::string("TrackCrossQCPassFlag：") + c.pass + "\n"), std::string::npos) << c.value;
  }
}

// The JSON escapes decode to real control bytes. The escape byte is replaced by the visible symbol
// U+241B, which leaves "[31m" as harmless plain text. The record has no dataType and still gets
// the file view.
TEST(DataInfoView, ServerTextCannotDriveTheTerminal) {
  const std::string v = View(Rec(R"({"name":"a\u001b[31m.fq","memo":"x\u0007"})"));
  EXPECT_EQ(v.find('\x1b'), std::string::npos);
  EXPECT_EQ(v.find('\x07'), std::string::npos);
  EXPECT_NE(v.find("文件名称：a\u241b[31m.fq\n"), std::string::npos) << v;
}

}  // namespace
