# The dialogs of the console drawing library (included from CMakeLists.txt).
#   draw_portable  gets the dialog template compiler and check, the template builders,
#                  the callback rules and the script front ends of the dialogs and file
#                  dialogs (no Windows header: the native build tests and fuzzes them)
#   draw           gets modeless and modal dialogs with their dialog procedures, the
#                  dialog icons, timers and menus, and the file dialogs (win32 only)
target_sources(draw_portable PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/dialog_callback.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog_script.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog_template.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_dialog_script.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_dialog_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/template_script.cpp
)
draw_keep_symbol(draw_portable draw_LinkTemplateScript)
draw_keep_symbol(draw_portable draw_LinkFileDialogScript)
draw_keep_symbol(draw_portable draw_LinkDialogScript)

if(TARGET draw)
  target_sources(draw PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/dialog_decor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dialogs.cpp
    ${CMAKE_CURRENT_LIST_DIR}/file_dialogs.cpp
  )
  target_link_libraries(draw PUBLIC comdlg32 kernel32)
  draw_keep_symbol(draw draw_LinkDialogs)
  draw_keep_symbol(draw draw_LinkDialogDecor)
  draw_keep_symbol(draw draw_LinkFileDialogs)
endif()
