# Which build tree runs which tests. Every test runs whole in at least one
# tree: the Release tree (build-tests/) runs all of them; the lists below say
# what the sanitizer tree (build-asan/) and the Windows leg under Wine leave
# out, and why. The README's "Tests" section names the same cases.

# End-to-end cases that hold a run of vorn to a memory budget (an address
# space cap and a peak of resident memory) with answers, pages, tables or
# streams of tens of megabytes. Memory is measured in the Release tree alone:
# the sanitizers' shadow memory needs more address space than the cap, and
# under Wine a run of this size costs minutes. The readers these cases feed
# run under the sanitizers in the other end-to-end cases, the unit tests and
# the fuzz targets.
set(VORN_MEASURED_TESTS
  AnswerMemory.*
  AnswerPeak.*
  HostileServer.FiftyMegabyteAnswerIsReadWithBoundedMemory
  LargeAnswer.*
  ListWalk.*
  LongTextOutput.*
  RecordPage.*
  TerminalExecFlood.*
  */WalkMemory.*
  WorkflowDetailMemory.*
  WorkflowInputsMemory.*
  WorkflowRunTableCells.*
  WorkflowRunTableMemory.*
  WorkflowRunWorkbook.HugeSheetOfTinyElements
  WorkflowRunWorkbook.SharedStringsPastTheirCount)

# Every program a test starts (vorn, or a helper such as openssl) may run
# VORN_TEST_RUN_LIMIT seconds (tests/support/run_limit.h), in every tree: a
# guard against a hang, which a busy machine still passes, no check of speed
# (bench/ measures that). A case's ctest limit is at least ten times what it
# takes on a quiet machine of the kind CI runs on, in each tree where it runs,
# and at least the sum of the limits of the runs it makes: a case may start
# (its limit / VORN_TEST_RUN_LIMIT) programs, it is told so
# (VORN_TEST_MOST_RUNS), and it fails at a run past that. Cases that start
# more, or take longer, are named below with their limit.
set(VORN_TEST_RUN_LIMIT 600)

# A unit test may take 300 s and start no program. These take longer
# (XlsxLimits.EntriesCounted: 65 s in the sanitizer tree) or start programs
# (openssl, five times): 3,000 s, five runs.
set(VORN_UNIT_LONG_TESTS
  EncryptShell.OpenSSLDeciphersEveryLength
  XlsxLimits.EntriesCounted)
set(VORN_UNIT_LONG_TIMEOUT 3000)

# An end-to-end case may start up to 10 programs: 6,000 s (the measured
# cases start up to 8; the longest of these cases takes 36 s on a quiet
# machine).
math(EXPR VORN_E2E_TIMEOUT "${VORN_TEST_RUN_LIMIT} * 10")
# These start up to 30 (counted with VORN_TEST_RUN_LOG in every tree).
set(VORN_MANY_RUNS_TESTS
  AnalysisE2E.BatchRequestsAndMessages
  AnalysisRun.Failures
  ClientThroughCommand.AnswersBecomeErrors
  ConfigGet.Table
  ConfigLanguage.Forms
  DataCopy.Answers
  DataDownloadOssutil.RefusedLinesStartNothing
  DataDownloadWeb.AnswerWithoutALengthMustBeAsLongAsListed
  DataFind.CriteriaBodiesAndEcho
  DataLs.PathsResolveAgainstDataCwd
  DataRm.RefusedDeletionIsAFailure
  DownloadSignal.EachSignalKeepsTheEarlierFile
  HistoryCommands.ListJSON
  HistoryRecording.ParallelRunsLeaveOneRowEach
  Hostile.ServerTextCannotDriveTheTerminal
  QuotedError.AHugeValueIsQuotedByItsStart
  Region.Errors
  SealedToken.NotLoggedInSaysWhy
  TableE2E.InfoNameRules
  TableInfoE2E.DecodingFailures
  TerminalDownload.NoPartialFileIsEverUsed
  TerminalGate.NoSavedTokenStopsEveryCommandBeforeAnyRequest
  WorkflowDetailBound.PastEachBoundRefusedByEachReader
  WorkflowEdit.InputErrors)
math(EXPR VORN_MANY_RUNS_TIMEOUT "${VORN_TEST_RUN_LIMIT} * 30")
# And these up to 400: a run for each command's help, schema and errors,
# and for each setting's checks.
set(VORN_MOST_RUNS_TESTS
  ConfigSet.ValidationTable
  FrozenOutput.HelpSchemasAndErrorsAreUnchanged)
math(EXPR VORN_MOST_RUNS_TIMEOUT "${VORN_TEST_RUN_LIMIT} * 400")

# Lists the cases of the test program `target` with ctest, each with its
# limit and the runs that limit covers:
#   vorn_discover_tests(target TIMEOUT t [TIER list_var t]... [LEAVE_OUT list_var...]
#                       [DISCOVERY_MODE mode] [LABELS label...])
# The cases a TIER's list names get its limit, the others TIMEOUT; the cases
# the LEAVE_OUT lists name are not listed at all. Listing the cases may take
# a run's limit.
function(vorn_discover_tests target)
  cmake_parse_arguments(arg "" "TIMEOUT;DISCOVERY_MODE" "TIER;LEAVE_OUT;LABELS" ${ARGN})
  set(left_out)
  foreach(list_name ${arg_LEAVE_OUT})
    list(APPEND left_out ${${list_name}})
  endforeach()
  set(tiered)
  set(tiers)
  set(tier_args ${arg_TIER})
  while(tier_args)
    list(POP_FRONT tier_args list_name timeout)
    if(NOT ${list_name})
      continue()
    endif()
    list(APPEND tiered ${${list_name}})
    list(JOIN ${list_name} ":" names)
    list(APPEND tiers "${names}|${timeout}")
  endwhile()
  set(rest ${tiered} ${left_out})
  list(JOIN rest ":" rest)
  list(JOIN left_out ":" left_out)
  set(filters "-${rest}|${arg_TIMEOUT}")
  foreach(tier ${tiers})
    string(REPLACE "|" ";" tier "${tier}")
    list(GET tier 0 names)
    list(GET tier 1 timeout)
    if(left_out)
      list(APPEND filters "${names}-${left_out}|${timeout}")
    else()
      list(APPEND filters "${names}|${timeout}")
    endif()
  endforeach()
  set(options DISCOVERY_TIMEOUT ${VORN_TEST_RUN_LIMIT})
  if(arg_DISCOVERY_MODE)
    list(APPEND options DISCOVERY_MODE ${arg_DISCOVERY_MODE})
  endif()
  foreach(entry ${filters})
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 filter)
    list(GET entry 1 timeout)
    math(EXPR most_runs "${timeout} / ${VORN_TEST_RUN_LIMIT}")
    set(properties TIMEOUT ${timeout} ENVIRONMENT VORN_TEST_MOST_RUNS=${most_runs})
    if(arg_LABELS)
      list(APPEND properties LABELS ${arg_LABELS})
    endif()
    gtest_discover_tests(${target} TEST_FILTER "${filter}" ${options} PROPERTIES ${properties})
  endforeach()
endfunction()

# Gives the ctest case `name` (one added with add_test) the limit `timeout`,
# and tells it the runs that limit covers.
function(vorn_test_limit name timeout)
  math(EXPR most_runs "${timeout} / ${VORN_TEST_RUN_LIMIT}")
  set_property(TEST ${name} PROPERTY TIMEOUT ${timeout})
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT VORN_TEST_MOST_RUNS=${most_runs})
endfunction()
