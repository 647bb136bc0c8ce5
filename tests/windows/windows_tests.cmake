# The tests of the Windows build, run under Wine by scripts/test-windows: the
# Windows platform layer's own tests, and vorn.exe driven from the Linux side
# against the fake platform (tests/windows/smoke.sh) when the host's test
# build, which has the fake platform, is named by VORN_HOST_BUILD_DIR.
file(GLOB VORN_WINDOWS_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
add_executable(windows_tests ${VORN_WINDOWS_TEST_SOURCES})
target_include_directories(windows_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(windows_tests PRIVATE vorn_lib GTest::gtest_main)
vorn_windows_program(windows_tests)

add_executable(child_echo ${CMAKE_CURRENT_LIST_DIR}/child_echo_main.cpp)
target_sources(child_echo PRIVATE ${VORN_WINDOWS_RESOURCE})
add_dependencies(windows_tests child_echo)

# Listed when ctest runs (under Wine), not when the program is linked.
gtest_discover_tests(windows_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 300)

set(VORN_HOST_BUILD_DIR "" CACHE PATH "A host (Linux) build tree with the tests, for the fake platform")
if(VORN_HOST_BUILD_DIR)
  add_test(NAME WindowsSmoke.Commands
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/smoke.sh $<TARGET_FILE:vorn> ${VORN_HOST_BUILD_DIR}/tests/fake_platform)
  set_tests_properties(WindowsSmoke.Commands PROPERTIES TIMEOUT 300)
endif()
