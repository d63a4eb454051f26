# tests of qzdev/platform/windows: the notification window, the input mutex
# across processes, the overlapped read on the simulated bus's pipe
qzdev_add_test(windows_platform_test
  ${CMAKE_CURRENT_LIST_DIR}/notify_window_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/named_mutex_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pipe_read_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/open_problem_test.cpp
  ${QZDEV_TEST_SUPPORT})
add_executable(named_mutex_holder ${CMAKE_CURRENT_LIST_DIR}/named_mutex_holder.c)
add_dependencies(windows_platform_test named_mutex_holder)
