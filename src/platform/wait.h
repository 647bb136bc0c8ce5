#pragma once
// Waiting for a while: the back-off between retries of a platform call, and
// later the polling of long-running work. Every wait of the program goes
// through WaitFor, so that tests can do without them; so does the longest
// silence a transfer bears, so that tests can shorten it.
#include <chrono>
#include <stop_token>

namespace platform {

// Waits `d` unless `stop` is requested first; false when stopped.
//
// A build with the tests (VORN_TESTS) ends every wait at once when the
// environment variable VORN_TEST_NO_WAIT is "1": the end-to-end tests run
// retries and polling through the real binary without sleeping. A build
// without the tests has no such switch.
bool WaitFor(std::chrono::milliseconds d, std::stop_token stop);

// How long a transfer may move no byte, either way, before it is given up:
// 120 s. A build with the tests takes another whole number of seconds (1 or
// more) from the environment variable VORN_TEST_STALL_SECONDS.
std::chrono::seconds TransferStallLimit();

}  // namespace platform
