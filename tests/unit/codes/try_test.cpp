#include "codes/try.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "codes/cli_error.h"
#include "codes/names.h"

namespace {

tl::expected<int, std::string> Number(bool ok) {
  if (!ok) return tl::unexpected(std::string("no number"));
  return 7;
}

tl::expected<void, std::string> Check(bool ok) {
  if (!ok) return tl::unexpected(std::string("check failed"));
  return {};
}

tl::expected<int, std::string> Twice(bool number_ok, bool check_ok) {
  VORN_TRY(Check(check_ok));
  VORN_TRY_ASSIGN(int n, Number(number_ok));
  VORN_TRY_ASSIGN(const auto& m, Number(number_ok));  // a second hidden variable in the same scope
  return n + m;
}

TEST(Try, PassesTheFirstErrorOnAndTheValuesThrough) {
  EXPECT_EQ(Twice(true, true), 14);
  EXPECT_EQ(Twice(true, false).error(), "check failed");
  EXPECT_EQ(Twice(false, true).error(), "no number");
}

int calls = 0;
tl::expected<int, std::string> Counted() {
  ++calls;
  return 1;
}

tl::expected<int, std::string> UsesCounted() {
  VORN_TRY(Counted());
  VORN_TRY_ASSIGN(int a, Counted());
  return a;
}

TEST(Try, EvaluatesTheExpressionOnce) {
  calls = 0;
  EXPECT_EQ(UsesCounted(), 1);
  EXPECT_EQ(calls, 2);
}

// A CliError leaves a function failing with the command error type.
tl::expected<int, codes::CliError> Row(bool ok) {
  if (!ok) return tl::unexpected(codes::New(codes::kSystemError));
  return 3;
}

tl::expected<int, codes::Error> Converted(bool ok) {
  VORN_TRY_ASSIGN(int v, Row(ok));
  return v;
}

TEST(Try, ConvertsTheErrorToTheCallersType) {
  EXPECT_EQ(Converted(true), 3);
  auto failed = Converted(false);
  ASSERT_FALSE(failed);
  ASSERT_TRUE(failed.error().is_cli());
  EXPECT_EQ(failed.error().cli()->CliCode(), 99999);
}

// A move-only value is moved out of a temporary; an existing variable is
// assigned; a named expected keeps its error when it is passed on.
tl::expected<std::unique_ptr<int>, std::string> Boxed(int v) { return std::make_unique<int>(v); }

tl::expected<int, std::string> Unboxed() {
  std::unique_ptr<int> p;
  VORN_TRY_ASSIGN(p, Boxed(5));
  return *p;
}

tl::expected<int, std::string> FromNamed(const tl::expected<int, std::string>& held) {
  VORN_TRY(held);
  return *held + 1;
}

TEST(Try, MovesTemporariesAndCopiesNamedResults) {
  EXPECT_EQ(Unboxed(), 5);
  const tl::expected<int, std::string> bad = tl::unexpected(std::string("kept"));
  EXPECT_EQ(FromNamed(bad).error(), "kept");
  EXPECT_EQ(bad.error(), "kept");
  EXPECT_EQ(FromNamed(41), 42);
}

// Statement macros: usable as the body of an unbraced if.
tl::expected<int, std::string> Guarded(bool check, bool ok) {
  if (check) VORN_TRY(Check(ok));
  return 1;
}

TEST(Try, IsOneStatement) {
  EXPECT_EQ(Guarded(false, false), 1);
  EXPECT_EQ(Guarded(true, true), 1);
  EXPECT_EQ(Guarded(true, false).error(), "check failed");
}

}  // namespace
