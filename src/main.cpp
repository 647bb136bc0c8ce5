#include "cmd/root.h"
#include "config/token_store.h"
#include "output/width.h"

int main(int argc, char** argv) {
  // Tables count East-Asian ambiguous-width characters as two cells.
  output::SetTableAmbiguousWide(true);
  // Loading the configuration moves a token of the older layouts into it.
  config::InstallLegacyTokenMigration();
  cmd::Execute(argc, argv);
}
