#pragma once
// libzip, loaded on first use: only the XLSX reader of input tables needs it,
// so the program does not link it (nor zlib and libbz2 behind it) at
// start-up. Callers go through the function table instead of its symbols;
// each entry has the type of the libzip function it names.
#include <zip.h>

#include <string>

#include <tl/expected.hpp>

namespace platform {

struct ZipApi {
  decltype(&::zip_error_init) error_init;
  decltype(&::zip_error_fini) error_fini;
  decltype(&::zip_error_strerror) error_strerror;
  decltype(&::zip_source_buffer_create) source_buffer_create;
  decltype(&::zip_source_free) source_free;
  decltype(&::zip_open_from_source) open_from_source;
  decltype(&::zip_discard) discard;
  decltype(&::zip_strerror) strerror;
  decltype(&::zip_stat_init) stat_init;
  decltype(&::zip_stat) stat;
  decltype(&::zip_fopen) fopen;
  decltype(&::zip_fread) fread;
  decltype(&::zip_fclose) fclose;
  decltype(&::zip_file_strerror) file_strerror;
};

// The loaded library, or why it could not be loaded ("cannot load libzip:
// …"). Thread-safe; the first call loads it.
tl::expected<const ZipApi*, std::string> Zip();

}  // namespace platform
