# zemra_add_gtest(<target> SOURCES <files...> LIBS <libs...> [PROPERTIES <name value...>])
#
# PROPERTIES are set on every test of the program (RUN_SERIAL TRUE, for one).
# Adds a GoogleTest executable and registers its tests with CTest, the same way in
# both builds:
# - links GoogleTest and gmock, not GoogleTest's main: a test program has a main of
#   its own that registers the modules it needs, as a program's entry does (a program
#   that registers nothing lists GTest::gtest_main in LIBS);
# - win32: a console-subsystem program (no -mwindows, so gtest's output reaches CTest),
#   linked statically like everything else, its tests discovered at test time
#   (DISCOVERY_MODE PRE_TEST) by running it under Wine through the cross-compiling
#   emulator; its stdout and stderr are switched to binary mode so that the test list
#   carries no carriage returns, and it ends no sooner than every thread it started has
#   finished starting (see gtest_threads_win32.cpp);
# - native: sanitizers come from the preset; tests are discovered after the build, and
#   the test <target>.whole_shuffled runs the whole program once, shuffled;
# - a parameterised case is registered under the name its suite gives it (NO_PRETTY_VALUES):
#   CTest would otherwise append the parameter's printed value, for a struct its bytes,
#   pointers included, which makes names hundreds of characters long, different from one
#   build to the next, and pads every line of CTest's log to the longest of them.
# DISPLAY and WINEPREFIX come from the environment (scripts/test sets them).
# The target exists after the call, so further target_* calls may follow.
#
# ZEMRA_WINE_TESTS (Windows builds, default ON): whether the tests that run this build's
# programs under Wine are registered. A host that cannot execute this build's code (a
# 32-bit build where 32-bit code does not run) configures it OFF: CTest would otherwise
# run every test program under the emulator just to list its tests, and fail. The
# programs are still built, and the tests that only read their files still run.

if(WIN32)
  add_library(zemra_gtest_stdio OBJECT ${CMAKE_CURRENT_LIST_DIR}/gtest_stdio_win32.cpp
                                       ${CMAKE_CURRENT_LIST_DIR}/gtest_threads_win32.cpp)
  # What Wine's debugger needs for the backtrace of a crash: the debug information in a
  # form it reads (DWARF 4; it does not read DWARF 5, the compiler's default), for the
  # names of functions and lines, and a frame pointer in every function, for the chain
  # of callers (its stack walk over our programs otherwise loses the chain after the
  # first frame).
  set(zemra_backtrace_options -gdwarf-4 -fno-omit-frame-pointer)
  add_compile_options(${zemra_backtrace_options})
  foreach(library gtest gtest_main gmock gmock_main)
    if(TARGET ${library})
      target_compile_options(${library} PRIVATE ${zemra_backtrace_options})
    endif()
  endforeach()
  option(ZEMRA_WINE_TESTS "Register the tests that run this build's programs under Wine" ON)
  if(NOT ZEMRA_WINE_TESTS)
    message(STATUS "Tests under Wine: not registered (ZEMRA_WINE_TESTS=OFF); "
                   "only the checks that read this build's files run")
  endif()
else()
  # Host programs run directly.
  set(ZEMRA_WINE_TESTS ON)
endif()

# The line with which Wine's debugger starts its report of a crash (an exception that
# nothing handled) in the crashed program's output.
set(ZEMRA_CRASH_REPORT "Unhandled exception: ")

function(zemra_add_gtest target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES;LIBS;PROPERTIES")
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "zemra_add_gtest(${target}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "zemra_add_gtest(${target}): SOURCES is required")
  endif()

  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest)

  if(WIN32)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:zemra_gtest_stdio>)
    set_property(GLOBAL APPEND PROPERTY ZEMRA_TEST_PROGRAMS "gtest ${target}")
    if(ZEMRA_WINE_TESTS)
      # A crash fails its test by the debugger's report in the output: the debugger
      # ends the program, and the exit code it leaves is now and then 0.
      gtest_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 120
        NO_PRETTY_VALUES
        PROPERTIES FAIL_REGULAR_EXPRESSION "${ZEMRA_CRASH_REPORT}" ${ARG_PROPERTIES})
    endif()
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                         PROPERTIES ${ARG_PROPERTIES})
    # The whole program once more, all its tests in one process in a random order
    # (the seed is in the output), under AddressSanitizer's watch for stack frames
    # used after their return: a test that leaves a reference to its frame in global
    # state, or that leans on what an earlier test left, fails here. CTest's runs of
    # one test per process cannot show that.
    add_test(NAME ${target}.whole_shuffled COMMAND ${target} --gtest_shuffle)
    set_tests_properties(${target}.whole_shuffled PROPERTIES
      ENVIRONMENT "ASAN_OPTIONS=detect_stack_use_after_return=1" LABELS shuffled TIMEOUT 300)
  endif()
endfunction()

# zemra_add_test_program(<target> [ARGS...]): a Windows program that is a test as a
# whole (exit code 0 passes), run with the arguments given from its own folder; listed
# with the GoogleTest programs by zemra_write_test_programs.
function(zemra_add_test_program target)
  if(WIN32)
    list(JOIN ARGN "\t" arguments)
    set_property(GLOBAL APPEND PROPERTY ZEMRA_TEST_PROGRAMS "plain ${target} ${arguments}")
  endif()
endfunction()

# zemra_write_test_programs(): writes <build>/test_programs.txt, one line per Windows
# test program of the build: its kind (gtest: a GoogleTest program; plain: a program
# whose exit code is its result), a tab, the program's file, and its arguments, each
# after a tab. scripts/test runs the 32-bit build's programs from it, each once whole,
# on a host that can execute 32-bit code only under emulation. Called once, after every
# target is defined.
function(zemra_write_test_programs)
  if(NOT WIN32)
    return()
  endif()
  get_property(programs GLOBAL PROPERTY ZEMRA_TEST_PROGRAMS)
  set(content "")
  foreach(entry ${programs})
    string(REGEX MATCH "^([a-z]+) ([^ ]+) ?(.*)$" _ "${entry}")
    set(line "${CMAKE_MATCH_1}\t$<TARGET_FILE:${CMAKE_MATCH_2}>")
    if(NOT "${CMAKE_MATCH_3}" STREQUAL "")
      string(APPEND line "\t${CMAKE_MATCH_3}")
    endif()
    string(APPEND content "${line}\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/test_programs.txt CONTENT "${content}")
endfunction()

# zemra_add_e2e_test(<name> SCRIPT <file.py> [PROGRAMS <targets...>] [TIMEOUT <seconds>])
#
# Adds a Python unittest script that drives Wine programs through the harness in
# tests/e2e/harness/zemra_e2e.py (its API is documented at the top of that file).
# Windows builds only; does nothing in the native build. The script gets ZEMRA_BUILD_DIR,
# ZEMRA_SOURCE_DIR, ZEMRA_WINE (the build's Wine loader) and ZEMRA_PROGRAM_<target> (the executable of each PROGRAMS target),
# and all e2e tests share one resource lock: they take turns with the keyboard, the
# mouse and the focus of the one test display. The name must contain "e2e": scripts/test
# runs such tests after all others, one at a time, so that no other test's window takes
# the focus while keys are being pressed. TIMEOUT defaults to 120 seconds.
find_program(ZEMRA_PYTHON3 python3 REQUIRED)

function(zemra_add_e2e_test name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "SCRIPT;TIMEOUT" "PROGRAMS")
  if(ARG_UNPARSED_ARGUMENTS OR NOT ARG_SCRIPT)
    message(FATAL_ERROR "usage: zemra_add_e2e_test(<name> SCRIPT <file.py> [PROGRAMS <targets...>] [TIMEOUT <seconds>])")
  endif()
  if(NOT name MATCHES "e2e")
    message(FATAL_ERROR "zemra_add_e2e_test(${name}): the name must contain \"e2e\"")
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  if(NOT WIN32 OR NOT ZEMRA_WINE_TESTS)
    return()
  endif()
  get_filename_component(script ${ARG_SCRIPT} ABSOLUTE)
  set(env
    "PYTHONPATH=${PROJECT_SOURCE_DIR}/tests/e2e/harness"
    "PYTHONDONTWRITEBYTECODE=1"
    "ZEMRA_BUILD_DIR=${PROJECT_BINARY_DIR}"
    "ZEMRA_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    "ZEMRA_WINE=${CMAKE_CROSSCOMPILING_EMULATOR}")
  foreach(program ${ARG_PROGRAMS})
    list(APPEND env "ZEMRA_PROGRAM_${program}=$<TARGET_FILE:${program}>")
  endforeach()
  add_test(NAME ${name} COMMAND ${ZEMRA_PYTHON3} ${script})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${env}"
    RESOURCE_LOCK zclient_display
    TIMEOUT ${ARG_TIMEOUT})
endfunction()

# zemra_add_python_unittest(<name> MODULE <module>)
#
# Adds a plain Python 3 unittest module of the calling folder (standard library only,
# no Wine, no display), run with `python3 -m unittest -v <module>` in that folder.
# Host build only: it runs once per test run, not once per Windows build.
function(zemra_add_python_unittest name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "MODULE" "")
  if(ARG_UNPARSED_ARGUMENTS OR NOT ARG_MODULE)
    message(FATAL_ERROR "usage: zemra_add_python_unittest(<name> MODULE <module>)")
  endif()
  if(WIN32)
    return()
  endif()
  add_test(NAME ${name} COMMAND ${ZEMRA_PYTHON3} -m unittest -v ${ARG_MODULE}
           WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1" TIMEOUT 120)
endfunction()
