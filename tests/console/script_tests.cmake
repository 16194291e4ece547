# Tests of the console window's property interface, window actions, script wrappers,
# mouse input, Mark and Copy and pixel graphics; included from CMakeLists.txt. Each
# program carries two icon resources (number 5 and name "WVTTESTICON").
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/wvt_test_icons.rc.in
               ${CMAKE_CURRENT_BINARY_DIR}/wvt_test_icons.rc @ONLY)
add_library(console_script_test_support STATIC script_window_fixture.cpp)
target_link_libraries(console_script_test_support PUBLIC console_test_support)

foreach(name property window_action wrappers mouse mark_copy gfx)
  # The mouse and Mark and Copy tests press buttons through the system's own input,
  # which goes to the foreground window: no other test's window may take it meanwhile.
  set(properties "")
  if(name STREQUAL "mouse" OR name STREQUAL "mark_copy")
    set(properties RUN_SERIAL TRUE)
  endif()
  zemra_add_gtest(console_${name}_test
                  SOURCES script_main.cpp ${name}_test.cpp ${CMAKE_CURRENT_BINARY_DIR}/wvt_test_icons.rc
                  LIBS console_script_test_support PROPERTIES ${properties})
endforeach()
