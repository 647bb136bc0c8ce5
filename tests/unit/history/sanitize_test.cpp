#include <gtest/gtest.h>

#include "history/sanitize.h"

namespace {

TEST(SanitizeCommand, Masks) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"vorn auth login --token abc123", "vorn auth login --token ****"},
      {"vorn x --TOKEN abc", "vorn x --TOKEN ****"},
      // The parser takes the next word as the value, whatever it starts with.
      {"vorn x --password --output json", "vorn x --password **** json"},
      {"vorn x --token -abc --output json", "vorn x --token **** --output json"},
      {"vorn x --api-key=k1", "vorn x --api-key=****"},
      {"vorn x --API-Key=k1=k2", "vorn x --api-key=****"},
      {"vorn x --secret", "vorn x --secret"},
      {"vorn x --passwd p --access-key a --refresh-token r", "vorn x --passwd **** --access-key **** --refresh-token ****"},
      {"vorn  project   ls\t--page 2", "vorn project ls --page 2"},
      {"vorn x --tokens abc", "vorn x --tokens abc"},
      {"vorn x =--token=abc", "vorn x =--token=abc"},
      {"vorn x --token= ", "vorn x --token=****"},
      {"", ""},
      {"   ", "   "},
  };
  for (const auto& c : cases) EXPECT_EQ(history::SanitizeCommand(c.in), c.out) << c.in;
}

TEST(IsSensitiveCommand, Paths) {
  struct Case {
    const char* in;
    bool want;
  } cases[] = {
      {"vorn auth login", true},   {"auth logout --purge", true}, {"  VORN AUTH LOGIN ****", true},
      {"vorn login", false},       {"vorn logout", false},        {"vorn auth", false},
      {"vorn", false},             {"", false},                   {"vorn project ls", false},
  };
  for (const auto& c : cases) EXPECT_EQ(history::IsSensitiveCommand(c.in), c.want) << c.in;
}

TEST(MaskJSONSecrets, Keys) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {R"({"name":"a","token":"t"})", R"({"name":"a","token":"****"})"},
      {R"({"b":1,"Password":{"x":1},"a":[{"api-key":"k"},{"Access_Key":2}]})",
       R"({"b":1,"Password":"****","a":[{"api-key":"****"},{"Access_Key":"****"}]})"},
      {R"({"refresh_token":"r","pat":"p","passwd":"w","secret":"s","api_key":"k"})",
       R"({"refresh_token":"****","pat":"****","passwd":"****","secret":"****","api_key":"****"})"},
      // Untouched when nothing is secret, or when it names another source.
      {R"({ "name" : "<a>" })", R"({ "name" : "<a>" })"},
      {"@params.json", "@params.json"},
      {"-", "-"},
      {"", ""},
      // Text that does not decode may hide a secret: masked whole.
      {R"({"token": )", "****"},
      {R"({"token":"x",})", "****"},
      {R"({'TOKEN':'x'})", "****"},
      // So does input with a number beyond the largest double, which the
      // command refuses too (it would be written back as null).
      {R"({"token":"x","n":1e400})", "****"},
      {R"({"tokens":"x","patch":1})", R"({"tokens":"x","patch":1})"},
  };
  for (const auto& c : cases) EXPECT_EQ(history::MaskJSONSecrets(c.in), c.out) << c.in;
}

}  // namespace
