# tests of the qzdev tool, run as a program
qzdev_add_test(tool_test ${CMAKE_CURRENT_LIST_DIR}/tool_test.cpp ${CMAKE_CURRENT_LIST_DIR}/../support/tool_output.cpp)
target_compile_definitions(tool_test PRIVATE QZDEV_TOOL="$<TARGET_FILE:qzdev_tool>")
add_dependencies(tool_test qzdev_tool)
qzdev_add_test(tool_replay_hotplug_test ${CMAKE_CURRENT_LIST_DIR}/replay_hotplug_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../support/tool_output.cpp)
target_compile_definitions(tool_replay_hotplug_test PRIVATE QZDEV_TOOL="$<TARGET_FILE:qzdev_tool>")
add_dependencies(tool_replay_hotplug_test qzdev_tool)
