#include "platform/shared_library.h"

#include <gtest/gtest.h>

#include "platform/libcurl.h"

namespace {

// The names each failure gives: on Windows those of the DLLs tried for a
// POSIX soname ("libcurl.so.4" is libcurl-4.dll, then libcurl.dll).
#ifdef _WIN32
constexpr const char* kNothing9 = "libvorn-nothing-9.dll";
constexpr const char* kNothing = "libvorn-nothing.dll:";
constexpr const char* kCurl = "libcurl.dll";
#else
constexpr const char* kNothing9 = "libvorn-nothing.so.9";
constexpr const char* kNothing = "libvorn-nothing.so:";
constexpr const char* kCurl = "libcurl.so.4";
#endif

// Each file tried is named once, also where two sonames give one DLL name
// (libvorn-nothing.so.9 is tried as libvorn-nothing.dll too).
TEST(SharedLibrary, MissingLibraryNamesEveryTry) {
  auto lib = platform::SharedLibrary::Open({"libvorn-nothing.so.9", "libvorn-nothing.so"});
  ASSERT_FALSE(lib);
  EXPECT_NE(lib.error().find(kNothing9), std::string::npos) << lib.error();
  const size_t first = lib.error().find(kNothing);
  EXPECT_NE(first, std::string::npos) << lib.error();
  EXPECT_EQ(lib.error().find(kNothing, first + 1), std::string::npos) << lib.error();
}

TEST(SharedLibrary, MissingSymbolIsReportedAndLeavesNull) {
  auto lib = platform::SharedLibrary::Open({"libcurl.so.4"});
  ASSERT_TRUE(lib) << lib.error();
  void (*fn)() = reinterpret_cast<void (*)()>(1);
  EXPECT_FALSE(lib->Bind(fn, "curl_no_such_function"));
  EXPECT_EQ(fn, nullptr);
  EXPECT_EQ(lib->Error(), std::string(kCurl) + ": missing symbol curl_no_such_function");
  // The first missing symbol stays the one reported.
  EXPECT_FALSE(lib->Bind(fn, "curl_another_missing_one"));
  EXPECT_EQ(lib->Error(), std::string(kCurl) + ": missing symbol curl_no_such_function");
}

TEST(SharedLibrary, LoadApiNamesTheLibraryInEachFailure) {
  struct Api {
    void (*fn)();
  };
  struct Case {
    std::initializer_list<const char*> names;
    const char* symbol;
    std::string error;
    std::string end;  // how the error ends
  } cases[] = {
      // A library that is not there names the package that holds it (on
      // Windows the libraries ship beside the program).
      {{"libvorn-nothing.so.9"}, "curl_free", "cannot load thing: " + std::string(kNothing9) + ": ",
#ifdef _WIN32
       ""},
#else
       " (install the Debian package libthing-7)"},
#endif
      {{"libcurl.so.4"}, "curl_no_such_function",
       "cannot load thing: " + std::string(kCurl) + ": missing symbol curl_no_such_function",
       "missing symbol curl_no_such_function"},
  };
  for (const auto& c : cases) {
    Api api{};
    auto got = platform::LoadApi("thing", "libthing-7", c.names, api,
                                 [&](platform::SharedLibrary& lib) { return lib.Bind(api.fn, c.symbol); });
    ASSERT_FALSE(got) << c.symbol;
    EXPECT_EQ(got.error().rfind(c.error, 0), 0u) << got.error();
    EXPECT_TRUE(got.error().ends_with(c.end)) << got.error();
  }
}

TEST(SharedLibrary, CurlLoadsOnceAndWorks) {
  auto a = platform::Curl();
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(*a, *platform::Curl());
  EXPECT_FALSE(platform::CurlLoadFailure());
  const platform::CurlApi& cx = **a;
  EXPECT_STREQ(cx.easy_strerror(CURLE_OK), "No error");
  CURLU* u = cx.url();
  ASSERT_EQ(cx.url_set(u, CURLUPART_URL, "http://Example.invalid:81/x", 0), CURLUE_OK);
  char* host = nullptr;
  ASSERT_EQ(cx.url_get(u, CURLUPART_HOST, &host, 0), CURLUE_OK);
  EXPECT_STREQ(host, "Example.invalid");
  cx.free(host);
  cx.url_cleanup(u);
}

}  // namespace
