# The Windows panel check under wine: zephalchk.exe started on the wine
# environment's display, its dialog checked from outside (dialog_probe.cpp).
if(TARGET zephalchk)
  add_executable(zephalchk_dialog_probe ${CMAKE_CURRENT_LIST_DIR}/dialog_probe.cpp)
  target_link_libraries(zephalchk_dialog_probe PRIVATE zephalchk_logic gdi32)
  qzdev_add_wine_test(NAME zephalchk_dialog_under_wine
    COMMAND zephalchk_dialog_probe $<TARGET_FILE:zephalchk> ${CMAKE_CURRENT_BINARY_DIR}/zephalchk-dialog
    TIMEOUT 300)
endif()
