/*
 * Adds advice in Chinese and English to an error that has already been made, just before it is
 * reported to the user. Both public functions first test whether their cause applies, then obtain
 * the details map through one shared helper, and write the two language keys together. The helper
 * refuses details that already carry a hint, so when both functions run on the same error the
 * first one to write wins.
 */
#include "cmd/error_hints.h"

#include "config/token_store.h"
#include "platform/libcurl_failure.h"

namespace cmd {
namespace {

// The details of `e` when they are a map without a hint of their own (made
// an empty map when `e` has none); nullptr otherwise.
jsonv::Object* DetailsWithoutHint(codes::CliError& e) {
  if (e.data.is_null()) e.data = jsonv::Value(jsonv::Object::Map());
  if (!e.data.is_object()) return nullptr;
  // The returned pointer refers into e.data, so it holds only while `e` lives and its data is not
  // replaced.
  jsonv::Object& details = e.data.as_object();
  // One language is enough to refuse both, so a Chinese hint from one source is never paired with
  // an English one from another.
  if (details.find("detail_hint_zh") != nullptr || details.find("detail_hint_en") != nullptr) return nullptr;
  return &details;
}

}  // namespace

void ExplainSealedToken(codes::CliError& e, const config::Config& cfg) {
  // Other exit codes leave at once, before the token store is asked anything.
  if (e.ExitCode() != 3) return;
  jsonv::Object* details = DetailsWithoutHint(e);
  if (details == nullptr) return;
  const auto why = config::SealedTokenFailure(cfg);
  if (!why) return;
  details->set("detail_hint_zh",
               "已保存的令牌经过加密，无法读取（" + *why +
                   "）：请将环境变量 VORN_MASTER_KEY（32 字节的 Base64）设为保存令牌时所用的主密钥，"
                   "或让保存该密钥的凭据存储（Secret Service）可用；否则请重新运行 `vorn auth login` 登录"
                   "（设置新的 VORN_MASTER_KEY，或先运行 `vorn config set encrypt false` 以明文存储令牌）");
  details->set("detail_hint_en",
               "The stored token is encrypted and cannot be read (" + *why +
                   "): set VORN_MASTER_KEY (Base64 of 32 bytes) to the master key it was stored under, or make "
                   "the credential store (Secret Service) that keeps that key reachable; else sign in again with "
                   "`vorn auth login` (with a new VORN_MASTER_KEY, or after `vorn config set encrypt false` to store "
                   "the token in plain text)");
}

void ExplainMissingCurl(codes::CliError& e) {
  const auto failure = platform::CurlLoadFailure();
  if (!failure) return;
  jsonv::Object* details = DetailsWithoutHint(e);
  if (details == nullptr) return;
  // An empty package name marks a platform with no package to install, so the texts below, which
  // insert the name, would read wrongly there.
  if (failure->package.empty()) {
    // Windows: the library ships beside the program.
    details->set("detail_hint_zh", "无法加载 libcurl：请重新安装 vorn（libcurl 随程序一同提供）");
    details->set("detail_hint_en", "libcurl cannot be loaded: reinstall vorn, whose libcurl ships beside the program");
    return;
  }
  details->set("detail_hint_zh", "无法加载 libcurl：请安装或更新 Debian 软件包 " + failure->package + " 后重试");
  details->set("detail_hint_en",
               "libcurl cannot be loaded: install or update the Debian package " + failure->package + ", then retry");
}

}  // namespace cmd
