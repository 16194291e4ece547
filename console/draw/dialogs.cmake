# Dialogs of the console drawing library (included from CMakeLists.txt).
#   draw_dialogs_portable  the dialog template compiler and check, the template
#                          builders, the callback rules and the script front ends of
#                          the dialogs and file dialogs: no Windows header, so both
#                          builds have it (the native build tests and fuzzes it)
#   draw_dialogs           modeless and modal dialogs with their dialog procedures,
#                          and the file dialogs, on the console window (win32 only)
add_library(draw_dialogs_portable STATIC
  ${CMAKE_CURRENT_LIST_DIR}/dialog_callback.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog_script.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog_template.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_dialog_script.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_dialog_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/script_access.cpp
  ${CMAKE_CURRENT_LIST_DIR}/template_script.cpp
)
target_include_directories(draw_dialogs_portable PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(draw_dialogs_portable PUBLIC rt_terminal rt_core)
draw_keep_symbol(draw_dialogs_portable draw_LinkTemplateScript)
draw_keep_symbol(draw_dialogs_portable draw_LinkFileDialogScript)
draw_keep_symbol(draw_dialogs_portable draw_LinkDialogScript)

if(WIN32 AND TARGET console)
  add_library(draw_dialogs STATIC
    ${CMAKE_CURRENT_LIST_DIR}/dialog_decor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dialog_handles.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dialogs.cpp
    ${CMAKE_CURRENT_LIST_DIR}/file_dialogs.cpp
  )
  target_include_directories(draw_dialogs PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(draw_dialogs PUBLIC draw_dialogs_portable console rt_terminal rt_core
                        user32 comdlg32 kernel32)
  draw_keep_symbol(draw_dialogs draw_LinkDialogs)
  draw_keep_symbol(draw_dialogs draw_LinkDialogDecor)
  draw_keep_symbol(draw_dialogs draw_LinkFileDialogs)
endif()
