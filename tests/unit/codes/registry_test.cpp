#include <gtest/gtest.h>

#include <set>

#include "codes/cli_error.h"

namespace {

// Codes beyond the service_error/network_timeout classes whose failures may
// pass when repeated.
const std::set<int> kAlsoRetryable = {41301, 41401, 60301, 82001, 83001, 83004, 83005,
                                      83007, 83008, 83009, 83013, 83014, 90003};

// The ten rows whose CLI code differs from their API code.
const std::map<int, int> kRenumbered = {{5001, 10001}, {5002, 10002}, {5003, 10003}, {5004, 10004},
                                        {5005, 10005}, {1501, 11202}, {1502, 11203}, {1503, 11204},
                                        {1504, 11205}, {401, 60098}};

bool ServiceClass(const std::string& type) { return type == "service_error" || type == "network_timeout"; }

TEST(Registry, HoldsAllRowsWithUniqueCliCodes) {
  EXPECT_EQ(codes::RegistrySize(), 195u);
  ASSERT_EQ(codes::Registry().size(), 195u);
  std::set<int> cli;
  for (const auto& [api, e] : codes::Registry()) {
    EXPECT_EQ(api, e.api_code);
    EXPECT_TRUE(cli.insert(e.cli_code).second) << "duplicate CLI code " << e.cli_code;
    auto renum = kRenumbered.find(api);
    EXPECT_EQ(e.cli_code, renum == kRenumbered.end() ? api : renum->second) << api;
    const codes::Entry* by_cli = codes::FindByCliCode(e.cli_code);
    ASSERT_NE(by_cli, nullptr);
    EXPECT_EQ(by_cli->api_code, api);
  }
}

TEST(Registry, ExitCodeAndRetryableFollowTheType) {
  auto check = [](const codes::Entry& e, const std::string& where) {
    EXPECT_NE(codes::ExitCodeForType(e.type), 0) << where << ": unknown type " << e.type;
    EXPECT_EQ(e.exit_code, codes::ExitCodeForType(e.type)) << where;
    EXPECT_EQ(e.retryable, ServiceClass(e.type) || kAlsoRetryable.count(e.api_code) > 0) << where;
    EXPECT_FALSE(e.msg_en.empty()) << where;
    EXPECT_FALSE(e.msg_zh.empty()) << where;
    EXPECT_FALSE(e.hint_en.empty()) << where;
    EXPECT_FALSE(e.hint_zh.empty()) << where;
  };
  for (const auto& [api, e] : codes::Registry()) check(e, "API " + std::to_string(api));
  ASSERT_EQ(codes::UnknownByModule().size(), 12u);
  for (const auto& [module, e] : codes::UnknownByModule()) {
    EXPECT_EQ(e.api_code, 0) << module;
    check(e, "fallback " + module);
  }
  for (int status : {0, 302, 401, 403, 404, 500, 503}) check(codes::MapHTTP(status), "HTTP " + std::to_string(status));
  // Every code the also-retryable list names is a registry row.
  for (int api : kAlsoRetryable) EXPECT_NE(codes::FindByAPICode(api), nullptr) << api;
}

TEST(Registry, ExitCodeForType) {
  const std::pair<const char*, int> cases[] = {
      {"business_error", 1},     {"conflict", 1},          {"insufficient_balance", 1}, {"parameter_error", 2},
      {"auth_failed", 3},        {"resource_protected", 3}, {"permission_denied", 4},    {"resource_not_found", 5},
      {"service_error", 7},      {"network_timeout", 8},   {"no_such_type", 0},         {"", 0},
  };
  for (const auto& [type, code] : cases) EXPECT_EQ(codes::ExitCodeForType(type), code) << type;
}

TEST(Registry, FallbackRowsByModule) {
  const std::pair<const char*, int> cases[] = {
      {"data", 10099},    {"image", 20099},   {"workflow", 30099}, {"project", 40099},
      {"visual", 50099},  {"auth", 60099},    {"region", 70099},   {"history", 80099},
      {"task", 81099},    {"billing", 82099}, {"terminal", 83099}, {"system", 99999},
  };
  for (const auto& [module, cli] : cases) {
    const codes::Entry* e = codes::FallbackRow(module);
    ASSERT_NE(e, nullptr) << module;
    EXPECT_EQ(e->cli_code, cli) << module;
    EXPECT_EQ(codes::FindByCliCode(cli), nullptr) << "fallback code " << cli << " must not be a registry CLI code";
  }
  EXPECT_EQ(codes::FallbackRow("Workflow"), nullptr);
  EXPECT_EQ(codes::FallbackRow(""), nullptr);
  EXPECT_EQ(codes::FallbackRow("auth")->type, "auth_failed");
  EXPECT_EQ(codes::FallbackRow("auth")->hint_en, "Please re-login");
}

TEST(Registry, CopiesDoNotChangeTheTables) {
  codes::CliError e = codes::New(10001);
  e.entry.msg_en = "changed";
  codes::Entry m = codes::MapAPI(30001, "workflow");
  m.cli_code = 1;
  EXPECT_EQ(codes::New(10001).entry.msg_en, "Source file or directory not found");
  EXPECT_EQ(codes::MapAPI(30001, "workflow").cli_code, 30001);
  EXPECT_EQ(codes::FindByAPICode(5001)->msg_en, "Source file or directory not found");
}

}  // namespace
