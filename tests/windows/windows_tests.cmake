# The tests of the Windows build, run under Wine by scripts/test-windows: the
# Windows platform layer's own tests, and vorn.exe driven from the Linux side
# against the fake platform (tests/windows/smoke.sh) when the host's test
# build, which has the fake platform, is named by VORN_HOST_BUILD_DIR.
file(GLOB VORN_WINDOWS_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
add_executable(windows_tests ${VORN_WINDOWS_TEST_SOURCES})
target_include_directories(windows_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_compile_options(windows_tests PRIVATE ${VORN_TEST_PROGRAM_OPTIONS})
target_link_libraries(windows_tests PRIVATE vorn_lib GTest::gtest_main)
vorn_windows_program(windows_tests)

add_executable(child_echo ${CMAKE_CURRENT_LIST_DIR}/child_echo_main.cpp)
target_sources(child_echo PRIVATE ${VORN_WINDOWS_RESOURCE})
add_dependencies(windows_tests child_echo)

# Starts vorn.exe with its profile folder for the console tests run from the
# Linux side (tests/windows/with_env_main.cpp says why).
add_executable(with_env ${CMAKE_CURRENT_LIST_DIR}/with_env_main.cpp)
target_sources(with_env PRIVATE ${VORN_WINDOWS_RESOURCE})
target_link_libraries(with_env PRIVATE vorn_lib)

# Listed when ctest runs (under Wine), not when the program is linked.
vorn_discover_tests(windows_tests TIMEOUT 300 DISCOVERY_MODE PRE_TEST)

# The DLLs the README tells a user to copy are those the build put beside
# vorn.exe (run on the Linux side, no Wine).
add_test(NAME WindowsReadme.DllsAsBuilt
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/readme_dlls.sh ${CMAKE_SOURCE_DIR}/README.md $<TARGET_FILE_DIR:vorn>)

set(VORN_HOST_BUILD_DIR "" CACHE PATH "A host (Linux) build tree with the tests, for the fake platform")
if(VORN_HOST_BUILD_DIR)
  add_test(NAME WindowsSmoke.Commands
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/smoke.sh $<TARGET_FILE:vorn> ${VORN_HOST_BUILD_DIR}/tests/fake_platform)
  set_tests_properties(WindowsSmoke.Commands PROPERTIES TIMEOUT 300)
  # The console cases: the Linux test program starts vorn.exe under Wine on
  # a pseudo-terminal (tests/support/pty_run.h), each run in a profile
  # folder of its own.
  foreach(console_case HiddenPrompt:HiddenPrompt.* HostileLog:HostileLog.ATerminalShowsTheTextHarmless
          DownloadCtrlC:DataDownloadWeb.InterruptedTransferKeepsTheEarlierFile)
    string(REPLACE ":" ";" console_case "${console_case}")
    list(GET console_case 0 case_name)
    list(GET console_case 1 case_filter)
    add_test(NAME WineConsole.${case_name} COMMAND ${VORN_HOST_BUILD_DIR}/tests/e2e_tests --gtest_filter=${case_filter})
    set_tests_properties(WineConsole.${case_name} PROPERTIES ENVIRONMENT
      "VORN_TEST_WINE_VORN=$<TARGET_FILE:vorn>;VORN_TEST_WINE_LAUNCHER=$<TARGET_FILE:with_env>")
    vorn_test_limit(WineConsole.${case_name} ${VORN_E2E_TIMEOUT})
  endforeach()
endif()

# The unit tests, less those of POSIX-only behaviour or test helpers (the
# README lists them with the reason).
set(VORN_WINDOWS_SUPPORT_EXCLUDED
  pty_run keyring_session vorn_process_posix openssl_cli)
file(GLOB_RECURSE VORN_SUPPORT_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../support/*.cpp)
list(FILTER VORN_SUPPORT_SOURCES EXCLUDE REGEX "_main\\.cpp$")
foreach(name ${VORN_WINDOWS_SUPPORT_EXCLUDED})
  list(FILTER VORN_SUPPORT_SOURCES EXCLUDE REGEX "/support/${name}\\.cpp$")
endforeach()
add_library(vorn_testsupport STATIC ${VORN_SUPPORT_SOURCES})
find_path(VORN_HTTPLIB_DIR httplib.h REQUIRED)
target_include_directories(vorn_testsupport PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_include_directories(vorn_testsupport SYSTEM PUBLIC ${VORN_HTTPLIB_DIR})
# The fake servers speak TLS through OpenSSL, as on Linux. They read bodies
# 64 KiB at a time: under Wine each read and its wait cost a round trip to the
# Wine server, and at httplib's 4 KiB a 100 MiB upload took minutes.
target_compile_definitions(vorn_testsupport PUBLIC CPPHTTPLIB_OPENSSL_SUPPORT "CPPHTTPLIB_RECV_BUFSIZ=size_t(65536u)")
target_link_libraries(vorn_testsupport PUBLIC vorn_lib PkgConfig::LIBZIP PkgConfig::OPENSSL
  /usr/${VORN_MINGW_TRIPLET}/lib/libz.a GTest::gtest ws2_32 psapi)
target_compile_definitions(vorn_testsupport PUBLIC VORN_TEST_RUN_LIMIT=${VORN_TEST_RUN_LIMIT})

# Whole files left out: POSIX-only behaviour (processes forked or run through
# a shell, file size limits and their signal, FIFOs and file modes, the
# Secret Service), or a helper that the Windows build lacks (the fake object
# store drops connections by scanning POSIX descriptors; the cipher tests
# check against the openssl program).
set(VORN_WINDOWS_UNIT_EXCLUDED
  cli/shell_completion_test history/recorder_test params/export_file_test transfer/web_download_test
  platform/local_files_test platform/staged_file_test tokenstore/keyring_test
  transfer/tos_multipart_test transfer/tos_put_test
  task/shell_cipher_test)
file(GLOB_RECURSE VORN_UNIT_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../unit/*.cpp)
foreach(name ${VORN_WINDOWS_UNIT_EXCLUDED})
  list(FILTER VORN_UNIT_SOURCES EXCLUDE REGEX "/unit/${name}\\.cpp$")
endforeach()
add_executable(unit_tests ${VORN_UNIT_SOURCES})
target_link_libraries(unit_tests PRIVATE vorn_cmd vorn_testsupport PkgConfig::SQLITE GTest::gtest_main GTest::gmock)
target_include_directories(unit_tests SYSTEM PRIVATE ${CURL_INCLUDE_DIRS} ${EXPAT_INCLUDE_DIR} ${CSV_INCLUDE_DIR})
target_compile_options(unit_tests PRIVATE ${VORN_TEST_PROGRAM_OPTIONS})
# The POSIX shim comes first into every test file, with the precompiled ones.
vorn_test_prelude(unit_tests windows/posix_shim.h ${VORN_TEST_PRECOMPILED})
vorn_windows_program(unit_tests)
vorn_discover_tests(unit_tests TIMEOUT 300 TIER VORN_UNIT_LONG_TESTS ${VORN_UNIT_LONG_TIMEOUT} DISCOVERY_MODE PRE_TEST)

# Single unit tests left out by name (ctest reads CTestCustom.cmake from the
# build folder). POSIX-only: a FIFO; programs run as shell scripts with file
# modes and a ":"-separated search path (tests/windows/child_process_test.cpp
# tests the Windows side: PATHEXT, batch files refused, quoted arguments); a
# symbolic link (a privilege on Windows, which Wine does not grant).
set(VORN_WINDOWS_POSIX_ONLY_TESTS
  MultipartWriter.Failures
  ChildProcess.LinesOfEachStream ChildProcess.HowItEnded
  ChildProcess.RunsInItsFolderWithStdinEmptyAndNoSecrets ChildProcess.StopKillsTheChild
  ChildProcess.StartFailures ExecutableSearch.IsExecutableFile ExecutableSearch.FindExecutable
  OssutilTool.AvailableAndTheProgramStarted OssutilTool.ExitStatusAndInterruption
  RemoveDBFilesTest.ALinkIsNotFollowed)
list(JOIN VORN_WINDOWS_POSIX_ONLY_TESTS " " _posix_only)
file(WRITE ${CMAKE_BINARY_DIR}/CTestCustom.cmake
  "set(CTEST_CUSTOM_TESTS_IGNORE ${_posix_only})\n")

# The end-to-end tests: vorn.exe started by the test program under Wine, the
# fakes in the test program as on Linux. The runner finds vorn.exe and the
# tests' folder (golden files) from its own folder.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/../support/vorn_process_windows.cpp PROPERTIES
  COMPILE_DEFINITIONS
  "VORN_BINARY_FROM_TESTS=\"$<PATH:RELATIVE_PATH,$<TARGET_FILE:vorn>,${CMAKE_CURRENT_BINARY_DIR}>\";VORN_TESTS_DIR_FROM_TESTS=\"$<PATH:RELATIVE_PATH,${CMAKE_CURRENT_LIST_DIR}/..,${CMAKE_CURRENT_BINARY_DIR}>\"")
# Whole files left out (the README lists them with the reason): the hidden
# prompt's cases, run from the Linux side on a pseudo-terminal (above); the
# Secret Service (auth_login, config_keyring: a D-Bus session); the cipher
# checked against the openssl program (analysis_run); processes killed by a
# signal mid-write (crash_safety, download_signal); file owners and uid
# 65534 (replaced_file), also on a tmpfs of its own with a preloaded thread
# (replaced_file_disk), with a preloaded thread that holds a signal's
# handler (replaced_file_race) and on an ext4 disk of its own
# (replaced_file_reserve); FIFOs and file modes (local_files, local_input);
# libraries hidden through LD_LIBRARY_PATH (missing_library); peaks of
# walks over a million records read by /usr/bin/time through /bin/sh
# (walk_memory).
set(VORN_WINDOWS_E2E_EXCLUDED
  hidden_prompt_test auth_login_test config_keyring_test analysis_run_test
  crash_safety_test download_signal_test replaced_file_test replaced_file_disk_test replaced_file_race_test
  replaced_file_reserve_test local_files_test local_input_test
  missing_library_test walk_memory_test)
file(GLOB_RECURSE VORN_E2E_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../e2e/*.cpp)
foreach(name ${VORN_WINDOWS_E2E_EXCLUDED})
  list(FILTER VORN_E2E_SOURCES EXCLUDE REGEX "/e2e/${name}\\.cpp$")
endforeach()
add_executable(e2e_tests ${VORN_E2E_SOURCES})
add_dependencies(e2e_tests vorn)
target_link_libraries(e2e_tests PRIVATE vorn_testsupport PkgConfig::SQLITE GTest::gtest_main GTest::gmock)
target_compile_options(e2e_tests PRIVATE ${VORN_TEST_PROGRAM_OPTIONS})
vorn_test_prelude(e2e_tests windows/posix_shim.h ${VORN_TEST_PRECOMPILED})
vorn_windows_program(e2e_tests)
# The cases that measure memory run in the Linux Release tree alone (trees.cmake).
vorn_discover_tests(e2e_tests TIMEOUT ${VORN_E2E_TIMEOUT} TIER VORN_MANY_RUNS_TESTS ${VORN_MANY_RUNS_TIMEOUT}
  TIER VORN_MOST_RUNS_TESTS ${VORN_MOST_RUNS_TIMEOUT} LEAVE_OUT VORN_MEASURED_TESTS
  DISCOVERY_MODE PRE_TEST LABELS e2e)

# Outputs on a network share and in the "\\?\" form (tests/e2e/windows_share_test.cpp), each test
# with a folder of its own on the share that scripts/test-windows maps and a
# drive of its own mapped into that folder (tests/windows/share_run.sh).
# Run only so: left out of the tests listed from the program (below).
set(VORN_WINDOWS_SHARE_TESTS ShareOutputs.TerminalDownload:P ShareOutputs.WebDownload:Q ShareExports.ImageLs:R)
foreach(share_case ${VORN_WINDOWS_SHARE_TESTS})
  string(REPLACE ":" ";" share_case "${share_case}")
  list(GET share_case 0 case_filter)
  list(GET share_case 1 case_drive)
  string(REPLACE "." ";" case_parts "${case_filter}")
  list(GET case_parts 1 case_name)
  add_test(NAME WineShare.${case_name}
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/share_run.sh ${case_drive} ${case_name}
      ${CMAKE_CURRENT_LIST_DIR}/wine-run ${VORN_WINE} $<TARGET_FILE:e2e_tests> --gtest_filter=${case_filter})
  set_tests_properties(WineShare.${case_name} PROPERTIES LABELS e2e)
  vorn_test_limit(WineShare.${case_name} ${VORN_E2E_TIMEOUT})
  list(APPEND VORN_WINDOWS_SHARE_FILTERS ${case_filter})
endforeach()

# Single end-to-end tests left out by name. POSIX-only: libraries looked up
# through LD_LIBRARY_PATH (Windows loads them from the program's folder);
# bash completion; ossutil as a shell script found through file modes and a
# ":"-separated search path; name look-ups trapped by a preloaded library;
# a symbolic link or a FIFO planted at the target (a link is a privilege on
# Windows, which Wine does not grant); a credential store that cannot be
# reached (the Credential Manager always can, and is one store for the whole
# Wine prefix, shared by the tests running at once); the address-space limit
# set by a shell.
set(VORN_WINDOWS_E2E_POSIX_ONLY_TESTS
  HistoryRecording.WithoutLibsqlite WorkflowRun.WorkbookWithoutLibzip
  Frame.BashCompletionCompletesCommandNames
  DataDownloadOssutil.RunsThePlatformLineInTheTarget DataDownloadOssutil.ToolFoundOnPathWithoutAProject
  DataDownloadOssutil.ToolFailsAfterItsLines DataDownloadOssutil.OverlongLineEndsOnlyItsStream
  DataDownloadOssutil.ToolLinesCannotDriveTheTerminal DataDownloadOssutil.NothingAskedWhenTheTargetOrToolFails
  PlaceholderAddress.ThePlatformIsNeverLookedUp PlaceholderAddress.TheAssistantIsNeverLookedUp
  WorkflowLs.ExportToAPlantedPathIsRefused ImageLs.ExportToAPlantedPathIsRefused
  TerminalDownload.PlantedTargetIsRefused DataDownloadWeb.PlantedLocalFileIsRefused
  SealedToken.NotLoggedInSaysWhy SealedToken.ChineseHintAndTheRightKey
  ConfigEncrypt.NoKeyAvailableRefusesAndKeepsTheFile
  LargeAnswer.TinyRecordsAtTheSizeLimitUnderOneGibibyte)
list(JOIN VORN_WINDOWS_E2E_POSIX_ONLY_TESTS " " _e2e_posix_only)
string(APPEND _e2e_posix_only " ${VORN_WINDOWS_SHARE_FILTERS}")
file(APPEND ${CMAKE_BINARY_DIR}/CTestCustom.cmake
  "list(APPEND CTEST_CUSTOM_TESTS_IGNORE ${_e2e_posix_only})\n")
