#include "cmd/root.h"
#include "output/width.h"

int main(int argc, char** argv) {
  // Tables count East-Asian ambiguous-width characters as two cells.
  output::SetTableAmbiguousWide(true);
  cmd::Execute(argc, argv);
}
