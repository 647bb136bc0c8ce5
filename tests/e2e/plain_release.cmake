# Configures the program the plain way a user builds it for use
#   cmake -S <source> -B <tree> -DCMAKE_BUILD_TYPE=Release
# and compiles, with that tree's own compile commands, every source file that
# names a test switch (VORN_TEST_...): none of the objects may hold a switch
# name, so the program built that way never reads one. Only those few files
# are compiled, not the whole program.
#
#   cmake -DSOURCE_DIR=<source> -DWORK_DIR=<scratch folder> -P plain_release.cmake
cmake_minimum_required(VERSION 3.25)
foreach(var SOURCE_DIR WORK_DIR)
  if(NOT ${var})
    message(FATAL_ERROR "plain_release.cmake: ${var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${WORK_DIR}" -DCMAKE_BUILD_TYPE=Release
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the plain Release configure failed:\n${out}")
endif()

file(READ "${WORK_DIR}/compile_commands.json" commands)
string(JSON count LENGTH "${commands}")
math(EXPR last "${count} - 1")
set(checked "")
foreach(i RANGE ${last})
  string(JSON file GET "${commands}" ${i} file)
  string(FIND "${file}" "${SOURCE_DIR}/src/" at)
  if(NOT at EQUAL 0)
    continue()
  endif()
  file(STRINGS "${file}" named REGEX "VORN_TEST_")
  if(NOT named)
    continue()
  endif()
  string(JSON dir GET "${commands}" ${i} directory)
  string(JSON command GET "${commands}" ${i} command)
  separate_arguments(argv UNIX_COMMAND "${command}")
  list(FIND argv "-o" at)
  if(at LESS 0)
    message(FATAL_ERROR "no object named in the compile command of ${file}: ${command}")
  endif()
  math(EXPR at "${at} + 1")
  list(GET argv ${at} output)
  get_filename_component(object_dir "${dir}/${output}" DIRECTORY)
  file(MAKE_DIRECTORY "${object_dir}")
  execute_process(COMMAND ${argv} WORKING_DIRECTORY "${dir}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "compiling ${file} as the plain Release build does failed:\n${out}")
  endif()
  file(STRINGS "${dir}/${output}" switches REGEX "VORN_TEST_")
  if(switches)
    message(FATAL_ERROR "the plain Release build reads test switches in ${file}: ${switches}")
  endif()
  list(APPEND checked "${file}")
endforeach()
if(NOT checked)
  message(FATAL_ERROR "no source file under ${SOURCE_DIR}/src names a test switch: nothing was checked")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
list(JOIN checked ", " checked)
message(STATUS "no test switch in the plain Release build of: ${checked}")
