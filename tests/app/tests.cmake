# tests of app/: the panel check's dialog logic on the simulated bus, and
# its Qt dialog on Qt's offscreen platform
if(TARGET zephalchk_logic)
  qzdev_add_test(app_dialog_test
    ${CMAKE_CURRENT_LIST_DIR}/recording_view.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dialog_fixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/startup_test.cpp
    ${QZDEV_TEST_SUPPORT})
  target_link_libraries(app_dialog_test PRIVATE zephalchk_logic zephalchk_simulation)
endif()
