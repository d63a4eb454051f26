qzdev_add_test(core_tests
  ${CMAKE_CURRENT_LIST_DIR}/product_table_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/registry_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hotplug_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dispatch_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hid_device_info_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vendor_id_test.cpp
  ${QZDEV_TEST_SUPPORT})
