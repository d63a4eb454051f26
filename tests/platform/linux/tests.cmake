# tests of platform/linux, and of the POSIX pieces it shares with the simulated bus
qzdev_add_test(linux_hidraw_test
  platform/linux/device_path_test.cpp
  platform/linux/linux_bus_test.cpp
  platform/linux/hidraw_handle_test.cpp)
qzdev_add_test(posix_platform_test
  platform/linux/report_reader_test.cpp
  platform/linux/named_mutex_test.cpp)
# hot-plug on Linux: the rescan and its tracker, the watcher thread, the
# kernel's uevent messages, the udev rule
qzdev_add_test(linux_hotplug_test
  platform/linux/hidraw_tracker_test.cpp
  platform/linux/kernel_uevent_test.cpp
  platform/linux/udev_rules_test.cpp
  support/diagnostics_capture.cpp)
target_compile_definitions(linux_hotplug_test PRIVATE
  QZDEV_UDEV_RULES_FILE="${CMAKE_BINARY_DIR}/udev/70-qzdev.rules")
# the rule's vendor for an overridden QZDEV_VENDOR_ID, and a value refused
add_test(NAME udev_rules_for_another_vendor
  COMMAND ${CMAKE_COMMAND} -DQZDEV_VENDOR_ID=0xAb -DRULES_OUT=${CMAKE_CURRENT_BINARY_DIR}/70-qzdev-ab.rules
          -P ${CMAKE_SOURCE_DIR}/udev/rules.cmake)
set_tests_properties(udev_rules_for_another_vendor PROPERTIES
  PASS_REGULAR_EXPRESSION "ATTRS\\{idVendor\\}==\"00ab\", TAG\\+=\"uaccess\"")
add_test(NAME udev_rules_refuse_a_vendor_without_0x
  COMMAND ${CMAKE_COMMAND} -DQZDEV_VENDOR_ID=1234 -DRULES_OUT=${CMAKE_CURRENT_BINARY_DIR}/70-qzdev-bad.rules
          -P ${CMAKE_SOURCE_DIR}/udev/rules.cmake)
set_tests_properties(udev_rules_refuse_a_vendor_without_0x PROPERTIES WILL_FAIL TRUE)
