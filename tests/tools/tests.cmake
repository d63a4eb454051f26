# tests of the qzdev tool, run as a program, and of the program runner they
# use
add_executable(argument_echo ${CMAKE_SOURCE_DIR}/tests/support/argument_echo.c)
qzdev_add_test(program_run_test ${CMAKE_SOURCE_DIR}/tests/support/program_run_test.cpp ${QZDEV_PROGRAM_RUN})
target_compile_definitions(program_run_test PRIVATE ECHO_PROGRAM="$<TARGET_FILE:argument_echo>")
add_dependencies(program_run_test argument_echo)

function(qzdev_add_tool_test name)
  qzdev_add_test(${name} ${ARGN} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../support/tool_output.cpp
                 ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/system_names_${QZDEV_TEST_SYSTEM}.cpp ${QZDEV_PROGRAM_RUN})
  target_compile_definitions(${name} PRIVATE QZDEV_TOOL="$<TARGET_FILE:qzdev_tool>")
  add_dependencies(${name} qzdev_tool)
endfunction()
qzdev_add_tool_test(tool_test ${CMAKE_CURRENT_LIST_DIR}/tool_test.cpp)
target_link_libraries(tool_test PRIVATE nlohmann_json::nlohmann_json)
qzdev_add_tool_test(tool_replay_hotplug_test ${CMAKE_CURRENT_LIST_DIR}/replay_hotplug_test.cpp)
