# vm_kernel_hid_windows: the Windows build's library on its own backend
# against the kernel's uhid devices in the test VM, through wine's HID stack,
# compared with the Linux build's run of the same session. The VM side
# (qzdev_vm_wine_test and the Linux client) comes from the Linux build that
# QZDEV_LINUX_BUILD_DIR names; the test fails when it is missing.
set(QZDEV_LINUX_BUILD_DIR "" CACHE PATH "The Linux build tree whose VM test programs the Windows run uses")

include(${CMAKE_CURRENT_LIST_DIR}/client.cmake)

add_test(NAME vm_kernel_hid_windows
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/wine/run_wine_vm_test.sh
    --test ${QZDEV_LINUX_BUILD_DIR}/tests/qzdev_vm_wine_test
    --linux-client ${QZDEV_LINUX_BUILD_DIR}/tests/qzdev_vm_client
    --windows-client $<TARGET_FILE:qzdev_vm_client>
    --models ${CMAKE_SOURCE_DIR}/models
    --work ${CMAKE_CURRENT_BINARY_DIR}/vm-windows)
# The VM may run 600 s (about 4 minutes when wine starts well); making the
# prefix and fetching the kernel the first time take a minute more.
set_tests_properties(vm_kernel_hid_windows PROPERTIES TIMEOUT 720 PROCESSORS 2)
