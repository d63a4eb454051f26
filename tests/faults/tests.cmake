# Faults through the simulated bus: plug-and-pull storms under input and
# output floods, QZDEV_Close during floods, devices that fail every call,
# empty descriptors and reports, mismatched feature replies, flat functions
# from inside callbacks, a callback that blocks, and a process that dies
# holding the input mutex.
qzdev_add_test(fault_tests
  ${CMAKE_CURRENT_LIST_DIR}/fault_support.cpp
  ${CMAKE_CURRENT_LIST_DIR}/counting_bus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/storm_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/close_flood_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/failing_device_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zero_length_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/feature_reply_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/callback_reentry_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mutex_holder_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/broken_stdout_test.cpp
  ${QZDEV_TEST_SUPPORT})
