# The terminal client.
#   client_core  everything that needs neither Winsock nor Windows (both builds)
#   client_net   the connection operations over Winsock and the Windows waits (win32)
#   zclient      the program (win32, GUI subsystem)
set(client_dir ${CMAKE_CURRENT_LIST_DIR})

add_library(client_core STATIC
  ${client_dir}/client_module.cpp
  ${client_dir}/session.cpp
  ${client_dir}/command_stream.cpp
  ${client_dir}/configuration.cpp
  ${client_dir}/clock_tones.cpp
  ${client_dir}/field_form.cpp
  ${client_dir}/trace_output.cpp)
target_include_directories(client_core PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_definitions(client_core PRIVATE ZEMRA_DEFAULT_SERVER="${ZEMRA_DEFAULT_SERVER}")
# The program depends on no DLL outside Windows: zlib is linked statically there.
if(WIN32)
  set(ZLIB_USE_STATIC_LIBS ON)
endif()
find_package(ZLIB REQUIRED)
target_link_libraries(client_core PUBLIC rt_terminal rt_core ZLIB::ZLIB)

if(WIN32)
  add_library(client_net STATIC
    ${client_dir}/connection.cpp
    ${client_dir}/windows_waits.cpp)
  target_include_directories(client_net PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(client_net PUBLIC client_core rt_core ws2_32 user32)

  if(TARGET rt_win32 AND TARGET console AND TARGET rt_core)
  add_executable(zclient WIN32 ${client_dir}/zclient_main.cpp)
  target_link_libraries(zclient PRIVATE client_core client_net console draw rt_win32 rt_terminal
                        rt_core ZLIB::ZLIB)
  # What a user copies is the program alone: its debug information moves to
  # zclient.exe.debug beside it, which debuggers find through the program's debug link.
  add_custom_command(TARGET zclient POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:zclient> $<TARGET_FILE:zclient>.debug
    COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=$<TARGET_FILE:zclient>.debug
            $<TARGET_FILE:zclient>
    VERBATIM)
  endif()
endif()
