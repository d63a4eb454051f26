# Faults through the simulated bus: plug-and-pull storms under input and
# output floods, QZDEV_Close during floods, devices that fail every call,
# empty descriptors and reports, mismatched feature replies, flat functions
# from inside callbacks, a callback that blocks, and a process that dies
# holding the input mutex.
qzdev_add_test(fault_tests
  ${CMAKE_CURRENT_LIST_DIR}/fault_support.cpp
  ${CMAKE_CURRENT_LIST_DIR}/quiet_stdout_${QZDEV_TEST_SYSTEM}.cpp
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

# Units and device events when the system refuses a wake event or a thread:
# a preloaded shim makes chosen eventfd() and pthread_create() calls fail.
if(WIN32)
  return()  # Windows has no LD_PRELOAD to put a shim before its calls
endif()
add_library(qzdev_refuse_calls SHARED ${CMAKE_CURRENT_LIST_DIR}/../shims/refuse_calls.c)
set_target_properties(qzdev_refuse_calls PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/shims)
target_link_libraries(qzdev_refuse_calls PRIVATE ${CMAKE_DL_LIBS} Threads::Threads)
qzdev_add_test(refused_call_tests
  ${CMAKE_CURRENT_LIST_DIR}/fault_support.cpp
  ${CMAKE_CURRENT_LIST_DIR}/refused_calls_test.cpp
  ${QZDEV_TEST_SUPPORT}
  ENVIRONMENT "LD_PRELOAD=${CMAKE_CURRENT_BINARY_DIR}/shims/libqzdev_refuse_calls.so")
add_dependencies(refused_call_tests qzdev_refuse_calls)
