#include "cmd/root.h"
#include "config/token_store.h"
#include "output/width.h"
#include "platform/console.h"

int main(int argc, char** argv) {
  // Windows consoles speak UTF-8 from here on (elsewhere nothing to do).
  platform::SetConsoleUTF8();
  // Tables count East-Asian ambiguous-width characters as two cells.
  output::SetTableAmbiguousWide(true);
  // Loading the configuration moves a token of the older layouts into it.
  config::InstallLegacyTokenMigration();
  cmd::Execute(argc, argv);
}
