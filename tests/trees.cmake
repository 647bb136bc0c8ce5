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

# A run of vorn in those cases may take VORN_HEAVY_RUN_LIMIT seconds: a guard
# against a hang, which a machine ten times slower than a loaded CI machine
# still passes, no check of speed (bench/ measures that). One case runs vorn
# at most VORN_MEASURED_MOST_RUNS times, and its own limit is the sum of its
# runs' limits.
set(VORN_HEAVY_RUN_LIMIT 600)
set(VORN_MEASURED_MOST_RUNS 8)
math(EXPR VORN_MEASURED_TIMEOUT "${VORN_HEAVY_RUN_LIMIT} * ${VORN_MEASURED_MOST_RUNS}")

# A gtest filter that leaves out the cases named in the lists given, in
# variable `out`.
function(vorn_filter_out out)
  set(names)
  foreach(list_name ${ARGN})
    list(APPEND names ${${list_name}})
  endforeach()
  list(JOIN names ":" joined)
  set(${out} "-${joined}" PARENT_SCOPE)
endfunction()
