# tests of app/: the panel check's dialog logic on the simulated bus, and
# its Qt dialog on Qt's offscreen platform

# How the dialog's tests get device events (the event descriptor, or
# messages), in a file per system.
if(WIN32)
  set(ZEPHALCHK_TEST_SYSTEM windows)
else()
  set(ZEPHALCHK_TEST_SYSTEM posix)
endif()
set(ZEPHALCHK_DEVICE_EVENTS ${CMAKE_CURRENT_LIST_DIR}/device_events_${ZEPHALCHK_TEST_SYSTEM}.cpp)

if(TARGET zephalchk_logic)
  qzdev_add_test(app_dialog_test
    ${CMAKE_CURRENT_LIST_DIR}/recording_view.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dialog_fixture.cpp
    ${ZEPHALCHK_DEVICE_EVENTS}
    ${CMAKE_CURRENT_LIST_DIR}/startup_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/unit_change_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/display_knob_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/switch_led_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cursor_mode_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/simulate_mode_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window_placement_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/resource_script_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/recording_plays_alike_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../support/tool_output.cpp
    ${QZDEV_PROGRAM_RUN}
    ${QZDEV_TEST_SUPPORT})
  target_link_libraries(app_dialog_test PRIVATE zephalchk_logic zephalchk_simulation)
  # The same recording is played by the tool too.
  target_compile_definitions(app_dialog_test PRIVATE QZDEV_TOOL="$<TARGET_FILE:qzdev_tool>"
    ZEPHALCHK_RESOURCE_SCRIPT="${CMAKE_SOURCE_DIR}/app/win32/zephalchk.rc")
  add_dependencies(app_dialog_test qzdev_tool)
endif()

if(TARGET zephalchk_view)
  find_package(Qt6 COMPONENTS Test REQUIRED)
  qzdev_add_test(app_qt_test
    ${CMAKE_CURRENT_LIST_DIR}/recording_view.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dialog_fixture.cpp
    ${ZEPHALCHK_DEVICE_EVENTS}
    ${CMAKE_CURRENT_LIST_DIR}/qt_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qt_dialog_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/virtual_panel_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/command_line_test.cpp
    ${QZDEV_TEST_SUPPORT})
  target_link_libraries(app_qt_test PRIVATE zephalchk_view Qt6::Test)
  # The test starts Qt on its offscreen platform itself: no display is needed.
endif()

if(TARGET zephalchk AND NOT WIN32)
  # The program itself, run as a child process.
  qzdev_add_test(app_program_test
    ${CMAKE_CURRENT_LIST_DIR}/program_run.cpp
    ${CMAKE_CURRENT_LIST_DIR}/program_test.cpp)
  target_include_directories(app_program_test PRIVATE ${CMAKE_SOURCE_DIR}/app/qt)
  target_compile_definitions(app_program_test PRIVATE ZEPHALCHK_PROGRAM="$<TARGET_FILE:zephalchk>"
    ZEPHALCHK_LSAN_SUPPRESSIONS="${CMAKE_CURRENT_LIST_DIR}/lsan-fontconfig.supp")
  add_dependencies(app_program_test zephalchk)
endif()
