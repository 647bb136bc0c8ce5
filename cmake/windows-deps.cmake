# The libraries of the Windows build, cross-built by scripts/build-windows
# into the folders that VORN_WINDOWS_PREFIXES names (the toolchain file puts
# them on CMake's search path). Defines the same targets and variables as the
# host's packages do on Linux. libsecret has no part here: the credential
# store is Windows' own.
find_package(Threads REQUIRED)
find_package(yaml-cpp REQUIRED)
find_package(pugixml REQUIRED)
find_package(libzip REQUIRED)

find_path(VORN_NLOHMANN_DIR nlohmann/json.hpp REQUIRED)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${VORN_NLOHMANN_DIR})

find_path(VORN_EXPECTED_DIR tl/expected.hpp REQUIRED)
include_directories(SYSTEM ${VORN_EXPECTED_DIR})

# OpenSSL's static archives (vorn's own hashing and encryption).
find_path(VORN_OPENSSL_INCLUDE openssl/evp.h REQUIRED)
find_library(VORN_LIBSSL NAMES libssl.a REQUIRED)
find_library(VORN_LIBCRYPTO NAMES libcrypto.a REQUIRED)
add_library(PkgConfig::OPENSSL INTERFACE IMPORTED)
target_include_directories(PkgConfig::OPENSSL SYSTEM INTERFACE ${VORN_OPENSSL_INCLUDE})
target_link_libraries(PkgConfig::OPENSSL INTERFACE ${VORN_LIBSSL} ${VORN_LIBCRYPTO} ws2_32 crypt32 bcrypt)

find_path(VORN_UTF8PROC_INCLUDE utf8proc.h REQUIRED)
find_library(VORN_UTF8PROC NAMES libutf8proc.a libutf8proc_static.a REQUIRED)
add_library(PkgConfig::UTF8PROC INTERFACE IMPORTED)
target_include_directories(PkgConfig::UTF8PROC SYSTEM INTERFACE ${VORN_UTF8PROC_INCLUDE})
target_compile_definitions(PkgConfig::UTF8PROC INTERFACE UTF8PROC_STATIC)
target_link_libraries(PkgConfig::UTF8PROC INTERFACE ${VORN_UTF8PROC})

find_path(EXPAT_INCLUDE_DIR expat.h REQUIRED)
find_library(EXPAT_ARCHIVE NAMES libexpat.a REQUIRED)
find_path(CSV_INCLUDE_DIR csv.h REQUIRED)
find_library(CSV_ARCHIVE NAMES libcsv.a REQUIRED)

# Loaded on first use: headers only for vorn; the test programs link the
# import libraries of SQLite and libzip.
find_path(CURL_INCLUDE_DIRS curl/curl.h REQUIRED)
find_path(SQLITE_INCLUDE_DIRS sqlite3.h REQUIRED)
find_library(VORN_SQLITE_IMPLIB NAMES libsqlite3.dll.a REQUIRED)
add_library(PkgConfig::SQLITE INTERFACE IMPORTED)
target_include_directories(PkgConfig::SQLITE SYSTEM INTERFACE ${SQLITE_INCLUDE_DIRS})
target_link_libraries(PkgConfig::SQLITE INTERFACE ${VORN_SQLITE_IMPLIB})
get_target_property(LIBZIP_INCLUDE_DIRS libzip::zip INTERFACE_INCLUDE_DIRECTORIES)
add_library(PkgConfig::LIBZIP INTERFACE IMPORTED)
target_link_libraries(PkgConfig::LIBZIP INTERFACE libzip::zip)
set(SECRET_INCLUDE_DIRS "")

# The DLLs vorn loads, copied beside vorn.exe and the test programs.
find_file(VORN_CURL_DLL NAMES libcurl-4.dll libcurl.dll PATH_SUFFIXES bin REQUIRED)
find_file(VORN_SQLITE_DLL NAMES libsqlite3-0.dll PATH_SUFFIXES bin REQUIRED)
find_file(VORN_ZIP_DLL NAMES libzip.dll PATH_SUFFIXES bin REQUIRED)
set(VORN_WINDOWS_DLLS ${VORN_CURL_DLL} ${VORN_SQLITE_DLL} ${VORN_ZIP_DLL})

# Programs carry their C and C++ runtime inside (nothing to install beside
# them), target Windows 10, and take their file names and arguments as UTF-8
# (the manifest's active code page).
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 NOMINMAX WIN32_LEAN_AND_MEAN)
add_link_options(-static)
set(VORN_WINDOWS_RESOURCE ${CMAKE_CURRENT_LIST_DIR}/vorn.rc)

# Adds the manifest to executable `target` and copies the DLLs beside it.
function(vorn_windows_program target)
  target_sources(${target} PRIVATE ${VORN_WINDOWS_RESOURCE})
  foreach(dll ${VORN_WINDOWS_DLLS})
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${dll} $<TARGET_FILE_DIR:${target}>)
  endforeach()
endfunction()
