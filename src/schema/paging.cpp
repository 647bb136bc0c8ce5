/*
 * Supplies the shared page and page-size parameters, optional integers defaulting to 1 and 20, so
 * a command provides just the two descriptions.
 */
#include "schema/schema.h"

namespace schema {

std::vector<Parameter> PagingParameters(std::string page_description, std::string size_description) {
  return {
      {.name = "page", .type = "integer", .description = std::move(page_description), .default_value = jsonv::Value(1)},
      {.name = "page-size",
       .type = "integer",
       .description = std::move(size_description),
       .default_value = jsonv::Value(20)},
  };
}

}  // namespace schema
