qzdev_add_test(driver_tests
  ${CMAKE_CURRENT_LIST_DIR}/zephal_codec_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zephal_panel_test.cpp
  ${QZDEV_TEST_SUPPORT})
