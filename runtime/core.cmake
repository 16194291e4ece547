# rt_core: values, symbols, calls, errors, expression compiler and library (portable).
set(rt_core_sources
  value.cpp symbols.cpp calls.cpp memvars.cpp errors.cpp settings.cpp platform.cpp
  dates.cpp format.cpp operators.cpp object.cpp gc.cpp
  lexer.cpp parser.cpp nodes.cpp block.cpp
  library.cpp lib_control.cpp lib_value.cpp lib_text.cpp lib_number.cpp lib_date.cpp
  lib_array.cpp lib_file.cpp lib_extras.cpp text_tools.cpp inflate.cpp
)
list(TRANSFORM rt_core_sources PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
add_library(rt_core STATIC ${rt_core_sources})
target_include_directories(rt_core PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_features(rt_core PUBLIC cxx_std_20)
if(WIN32)
  target_link_libraries(rt_core PUBLIC z)
else()
  find_package(ZLIB REQUIRED)
  target_link_libraries(rt_core PUBLIC ZLIB::ZLIB)
endif()
