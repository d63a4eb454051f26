qzdev_add_test(io_tests
  ${CMAKE_CURRENT_LIST_DIR}/report_queue_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/queue_stress_test.cpp
  ${QZDEV_TEST_SUPPORT})
