/*
 * Runs the binary without arguments through the shell, expecting status 0.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>

// Only standard output is discarded; error text still shows.
TEST(Binary, Runs) { EXPECT_EQ(std::system((std::string(VORN_BINARY) + " >/dev/null").c_str()), 0); }
