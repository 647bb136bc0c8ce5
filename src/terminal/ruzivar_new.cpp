// Making the assistant client from the configuration.
#include "config/config.h"
#include "config/ruzivar_base.h"
#include "text/text_util.h"
#include "terminal/ruzivar_client.h"

namespace terminal {

// Accepts a null cfg: the client app then falls back to the default, as it does for a blank one,
// and the null is passed on to the base URL lookup. Timeout keeps the class's own value.
RuzivarClient NewRuzivarClient(const config::Config* cfg) {
  RuzivarClient rc;
  std::string_view app = cfg != nullptr ? text::TrimSpace(cfg->ClientApp) : std::string_view();
  rc.ClientApp = app.empty() ? std::string(kDefaultClientApp) : std::string(app);
  rc.BaseURL = config::ResolveRuzivarBaseURL(cfg);
  return rc;
}

// Builds a client for this one call; the returned identity owns its strings and does not depend on
// it.
tl::expected<RuzivarUserIdentity, std::string> FetchRuzivarUserIdentity(const config::Config* cfg,
                                                                        std::string_view accessToken,
                                                                        std::string_view sub) {
  return NewRuzivarClient(cfg).FetchUserIdentity(accessToken, sub);
}

}  // namespace terminal
