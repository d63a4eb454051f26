# qzdev_vm_client (library_client.cpp): the library on the system's own
# backend, driven by commands; built alike by the Linux and the Windows build.
add_executable(qzdev_vm_client
  ${CMAKE_CURRENT_LIST_DIR}/library_client.cpp
  ${CMAKE_CURRENT_LIST_DIR}/library_log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zephal_calls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/version_override_bus.cpp)
target_link_libraries(qzdev_vm_client PRIVATE qzdev_core)
target_include_directories(qzdev_vm_client PRIVATE ${CMAKE_SOURCE_DIR}/qzdev ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_LIST_DIR})
