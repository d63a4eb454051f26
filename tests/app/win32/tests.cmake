# The Windows panel check under wine: zephalchk.exe started on a display of
# its own, its dialog checked from outside (see dialog_probe.cpp).
if(TARGET zephalchk)
  add_executable(zephalchk_dialog_probe ${CMAKE_CURRENT_LIST_DIR}/dialog_probe.cpp)
  target_link_libraries(zephalchk_dialog_probe PRIVATE zephalchk_logic gdi32)
  add_test(NAME zephalchk_dialog_under_wine
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run_with_display.sh ${CMAKE_BINARY_DIR}/wine-prefix-dialog
            $<TARGET_FILE:zephalchk_dialog_probe> $<TARGET_FILE:zephalchk> ${CMAKE_CURRENT_BINARY_DIR}/zephalchk-dialog)
  set_tests_properties(zephalchk_dialog_under_wine PROPERTIES TIMEOUT 600)
endif()
