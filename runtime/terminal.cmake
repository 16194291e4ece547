# rt_terminal: the terminal layer (registry, base operations, screen services, colour
# strings, code pages, key buffer, alert box, field editor, default error handler, trace,
# program run and internal errors, module registration) and its script functions.
# Portable.
add_library(rt_terminal STATIC
  terminal/alert.cpp
  terminal/base_ops.cpp
  terminal/codepage.cpp
  terminal/colour.cpp
  terminal/error_alert.cpp
  terminal/field_editor.cpp
  terminal/field_picture.cpp
  terminal/key_functions.cpp
  terminal/keys.cpp
  terminal/modules.cpp
  terminal/program.cpp
  terminal/registry.cpp
  terminal/screen.cpp
  terminal/screen_functions.cpp
  terminal/setting_functions.cpp
  terminal/terminal_functions.cpp
  terminal/trace.cpp
)
target_include_directories(rt_terminal PUBLIC ${PROJECT_SOURCE_DIR})
if(TARGET rt_core)
  target_link_libraries(rt_terminal PUBLIC rt_core)
endif()

# rt_headless: a driver without a screen for native tests (runtime/headless_driver.h).
add_library(rt_headless STATIC headless/headless_driver.cpp)
target_link_libraries(rt_headless PUBLIC rt_terminal)

# rt_win32_platform: the Windows platform services alone (runtime/win32/
# windows_platform.h), for test programs that have their own main.
# rt_win32: the Windows entry (WinMain and main) on top of them; linking it makes a
# program start through the runtime.
if(WIN32)
  add_library(rt_win32_platform STATIC win32/windows_platform.cpp)
  target_link_libraries(rt_win32_platform PUBLIC rt_terminal user32 kernel32)
  add_library(rt_win32 STATIC win32/entry.cpp)
  target_link_libraries(rt_win32 PUBLIC rt_win32_platform)
endif()
