# Unit tests of rt_core.
file(GLOB runtime_core_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/core_*.cpp)
add_executable(runtime_core_tests ${runtime_core_tests})
target_link_libraries(runtime_core_tests PRIVATE rt_core GTest::gtest_main)
if(CMAKE_CROSSCOMPILING)
  gtest_discover_tests(runtime_core_tests DISCOVERY_MODE PRE_TEST)
else()
  gtest_discover_tests(runtime_core_tests)
endif()
