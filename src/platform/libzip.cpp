/*
 * Binds the libzip functions into one static table, which Zip() loads on its first call and then
 * hands to each later caller, along with any error just as it was.
 */
#include "platform/libzip.h"

#include "platform/shared_library.h"

namespace platform {
namespace {

tl::expected<const ZipApi*, std::string> Load() {
  static ZipApi api{};
  return LoadApi("libzip", "libzip4", {"libzip.so.4", "libzip.so"}, api, [](SharedLibrary& lib) {
    // One missing symbol fails the whole load, so callers need not test single entries for null.
    return lib.Bind(api.error_init, "zip_error_init") && lib.Bind(api.error_fini, "zip_error_fini") &&
           lib.Bind(api.error_strerror, "zip_error_strerror") &&
           lib.Bind(api.source_buffer_create, "zip_source_buffer_create") &&
           lib.Bind(api.source_free, "zip_source_free") && lib.Bind(api.open_from_source, "zip_open_from_source") &&
           lib.Bind(api.discard, "zip_discard") && lib.Bind(api.strerror, "zip_strerror") &&
           lib.Bind(api.stat_init, "zip_stat_init") && lib.Bind(api.stat, "zip_stat") &&
           lib.Bind(api.fopen, "zip_fopen") && lib.Bind(api.fread, "zip_fread") &&
           lib.Bind(api.fclose, "zip_fclose") && lib.Bind(api.file_strerror, "zip_file_strerror");
  });
}

}  // namespace

tl::expected<const ZipApi*, std::string> Zip() {
  // Threads that race to the first call wait here until one of them has finished Load().
  static const tl::expected<const ZipApi*, std::string> loaded = Load();
  return loaded;
}

}  // namespace platform
