# rt_core: values, symbols, calls, errors, expression compiler and library (portable).
set(rt_core_sources
  core/value.cpp core/args.cpp core/requests.cpp core/limits.cpp core/symbols.cpp core/calls.cpp core/memvars.cpp core/errors.cpp core/settings.cpp core/platform.cpp
  library/dates.cpp library/format.cpp compiler/operators.cpp core/object.cpp core/gc.cpp
  compiler/lexer.cpp compiler/parser.cpp compiler/nodes.cpp compiler/block.cpp
  library/library.cpp library/control_functions.cpp library/value_functions.cpp library/text_functions.cpp library/number_functions.cpp library/date_functions.cpp
  library/array_functions.cpp library/file_functions.cpp library/extra_functions.cpp library/text_tools.cpp library/inflate.cpp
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
