/*
 * Adds a hint in Chinese and English to an error when the saved token is sealed and cannot be
 * read. The error is changed in place, and only for exit code 3.
 */
#include "cmd/token_hint.h"

#include "config/token_store.h"

namespace cmd {

void ExplainSealedToken(codes::CliError& e, const config::Config& cfg) {
  if (e.ExitCode() != 3) return;
  // An error without details gets an empty object to hold the hint; details of another kind are
  // left as they are.
  if (e.data.is_null()) e.data = jsonv::Value(jsonv::Object::Map());
  if (!e.data.is_object()) return;
  jsonv::Object& details = e.data.as_object();
  // One existing hint in either language is enough to keep both from being set, so a more specific
  // hint is not overwritten.
  if (details.find("detail_hint_zh") != nullptr || details.find("detail_hint_en") != nullptr) return;
  const auto why = config::SealedTokenFailure(cfg);
  if (!why) return;
  details.set("detail_hint_zh",
              "已保存的令牌经过加密，无法读取（" + *why +
                  "）：请将环境变量 VORN_MASTER_KEY（32 字节的 Base64）设为保存令牌时所用的主密钥，"
                  "或让保存该密钥的凭据存储（Secret Service）可用；否则请重新运行 `vorn auth login` 登录"
                  "（设置新的 VORN_MASTER_KEY，或先运行 `vorn config set encrypt false` 以明文存储令牌）");
  details.set("detail_hint_en",
              "The stored token is encrypted and cannot be read (" + *why +
                  "): set VORN_MASTER_KEY (Base64 of 32 bytes) to the master key it was stored under, or make "
                  "the credential store (Secret Service) that keeps that key reachable; else sign in again with "
                  "`vorn auth login` (with a new VORN_MASTER_KEY, or after `vorn config set encrypt false` to store "
                  "the token in plain text)");
}

}  // namespace cmd
