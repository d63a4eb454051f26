# qzdev.exe's output against the Linux tool's on the same recordings.
set(QZDEV_LINUX_TOOL "${CMAKE_SOURCE_DIR}/build/tools/qzdev/qzdev" CACHE FILEPATH
    "The Linux build's qzdev, to compare qzdev.exe with")
qzdev_add_wine_test(NAME tool_same_output_as_linux
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/same_output_test.sh ${QZDEV_LINUX_TOOL} $<TARGET_FILE:qzdev_tool>
          ${CMAKE_SOURCE_DIR}/models ${CMAKE_SOURCE_DIR}/tests/data/recordings/mouse-3-button.hid
  TIMEOUT 900)
set_tests_properties(tool_same_output_as_linux PROPERTIES SKIP_RETURN_CODE 77)
