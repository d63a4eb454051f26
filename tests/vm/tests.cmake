# vm_kernel_hid: the Linux backend against the kernel's HID stack (uhid,
# hid-generic, hidraw) in a virtual machine. The host script fetches
# Debian's kernel into the build tree, builds a busybox initramfs holding the
# test program and the shared libraries it loads (libudev has no static
# form), boots it under qemu (software emulation) and reads the verdict from
# the console.

# What both programs that run inside the VM make their devices and check
# them with: uhid devices, their hidraw nodes, the simulated reference.
set(QZDEV_VM_DEVICE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/uhid_device.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hidraw_nodes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/library_log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_devices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim_reference.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zephal_calls.cpp)

add_executable(qzdev_vm_hid_test
  ${CMAKE_CURRENT_LIST_DIR}/vm_hid_test.cpp
  ${QZDEV_VM_DEVICE_SOURCES}
  ${CMAKE_CURRENT_LIST_DIR}/version_override_bus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tool_recording.cpp)
target_link_libraries(qzdev_vm_hid_test PRIVATE qzdev_core)
target_include_directories(qzdev_vm_hid_test PRIVATE ${CMAKE_SOURCE_DIR}/qzdev ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_LIST_DIR})

add_test(NAME vm_kernel_hid
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run_vm_test.sh
    --program $<TARGET_FILE:qzdev_vm_hid_test>
    --tool $<TARGET_FILE:qzdev_tool>
    --models ${CMAKE_SOURCE_DIR}/models
    --init ${CMAKE_CURRENT_LIST_DIR}/init.sh
    --work ${CMAKE_CURRENT_BINARY_DIR}/vm)
# The VM may run 240 s; fetching the kernel the first time takes a few more.
add_dependencies(qzdev_vm_hid_test qzdev_tool)
set_tests_properties(vm_kernel_hid PROPERTIES TIMEOUT 300 PROCESSORS 2)

# The library client that the Windows run (tests/vm/wine/, registered by the
# Windows build) drives beside its Windows build, and the program that
# drives both inside the VM and compares them.
include(${CMAKE_CURRENT_LIST_DIR}/client.cmake)

add_executable(qzdev_vm_wine_test
  ${CMAKE_CURRENT_LIST_DIR}/wine_comparison_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/client_process.cpp
  ${QZDEV_VM_DEVICE_SOURCES})
target_link_libraries(qzdev_vm_wine_test PRIVATE qzdev_core)
target_include_directories(qzdev_vm_wine_test PRIVATE ${CMAKE_SOURCE_DIR}/qzdev ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_LIST_DIR})
add_dependencies(qzdev_vm_wine_test qzdev_vm_client)
