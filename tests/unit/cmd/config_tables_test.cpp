/*
 * Renders configuration data into string streams and checks the text that comes out, once for the
 * settings table and once for the language table. LanguageData builds the objects for the language
 * renderer, whose _mode entry selects the form shown after a switch or the one for a plain query.
 * Table rows are checked by fragments and their order, not by layout, while closing messages are
 * compared to the last byte.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "cmd/config/shared.h"
#include "jsonv/json.h"

namespace {

TEST(ConfigShowTable, RejectsOtherDataAndSortsKeys) {
  std::ostringstream w;
  auto bad = cmd::RenderConfigShowTable(w, jsonv::Value("x"));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().Text(), "config show: invalid data type");

  jsonv::Object rec = jsonv::Object::Record();  // even a record is shown in key order
  rec.set("zeta", jsonv::Value(3));
  // A null value must still get its row, shown as <nil>.
  rec.set("alpha", jsonv::Value());
  rec.set("mid", jsonv::Value(true));
  std::ostringstream out;
  ASSERT_TRUE(cmd::RenderConfigShowTable(out, jsonv::Value(std::move(rec))));
  const std::string s = out.str();
  EXPECT_LT(s.find("alpha"), s.find("mid"));
  EXPECT_LT(s.find("mid"), s.find("zeta"));
  EXPECT_NE(s.find("<nil>"), std::string::npos);
  EXPECT_NE(s.find("true"), std::string::npos);
}

jsonv::Value LanguageData(const char* mode, const char* previous, const char* current) {
  jsonv::Object o;
  o.set("_mode", mode);
  // A null previous leaves the key out altogether, as in a query, where no "Previous" row may
  // appear.
  if (previous != nullptr) o.set("previous_language", previous);
  o.set("current_language", current);
  o.set("language_name", cmd::LanguageName(current));
  return jsonv::Value(std::move(o));
}

TEST(ConfigLanguageTable, Forms) {
  const jsonv::Value cases[] = {LanguageData("set", "zh", "en"), LanguageData("set", "en", "zh"),
                                 LanguageData("query", nullptr, "EN"), jsonv::Value(7)};
  // The streams are named by the language switched to: cases[0] goes from zh to en and cases[1]
  // back. The closing message is in the new language.
  std::ostringstream set_to_zh, query, scalar, set_to_en;
  ASSERT_TRUE(cmd::RenderConfigLanguageTable(set_to_en, cases[0]));
  EXPECT_NE(set_to_en.str().find("zh (简体中文)"), std::string::npos) << set_to_en.str();
  EXPECT_NE(set_to_en.str().find("en (English)"), std::string::npos);
  EXPECT_TRUE(set_to_en.str().ends_with("✔ Language switched to English\n")) << set_to_en.str();

  ASSERT_TRUE(cmd::RenderConfigLanguageTable(set_to_zh, cases[1]));
  EXPECT_TRUE(set_to_zh.str().ends_with("✔ 界面语言已切换为 简体中文\n")) << set_to_zh.str();

  ASSERT_TRUE(cmd::RenderConfigLanguageTable(query, cases[2]));
  EXPECT_NE(query.str().find("Current Language"), std::string::npos);
  EXPECT_NE(query.str().find("EN (简体中文)"), std::string::npos) << query.str();  // only "en" is English
  EXPECT_EQ(query.str().find("Previous"), std::string::npos);
  EXPECT_EQ(query.str().find("✔"), std::string::npos);

  // Data that is no object is printed as it is here, where config show refuses it.
  ASSERT_TRUE(cmd::RenderConfigLanguageTable(scalar, cases[3]));
  EXPECT_EQ(scalar.str(), "7\n");
}

}  // namespace
