# zemra_add_gtest(<target> SOURCES <files...> LIBS <libs...>)
#
# Adds a GoogleTest executable and registers its tests with CTest, the same way in
# both builds:
# - links GoogleTest's main (a test file that defines its own main keeps it) and gmock;
# - win32: a console-subsystem program (no -mwindows, so gtest's output reaches CTest),
#   linked statically like everything else, its tests discovered at test time
#   (DISCOVERY_MODE PRE_TEST) by running it under Wine through the cross-compiling
#   emulator; its stdout and stderr are switched to binary mode so that the test list
#   carries no carriage returns;
# - native: sanitizers come from the preset; tests are discovered after the build.
# DISPLAY and WINEPREFIX come from the environment (scripts/test sets them).
# The target exists after the call, so further target_* calls may follow.

if(WIN32 AND NOT TARGET zemra_gtest_stdio)
  add_library(zemra_gtest_stdio OBJECT ${CMAKE_CURRENT_LIST_DIR}/gtest_stdio_win32.cpp)
endif()

function(zemra_add_gtest target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES;LIBS")
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "zemra_add_gtest(${target}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "zemra_add_gtest(${target}): SOURCES is required")
  endif()

  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)

  if(WIN32)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:zemra_gtest_stdio>)
    gtest_discover_tests(${target}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 120)
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
