# tests of platform/linux, and of the POSIX pieces it shares with the simulated bus
qzdev_add_test(linux_hidraw_test
  platform/linux/device_path_test.cpp
  platform/linux/linux_bus_test.cpp
  platform/linux/hidraw_handle_test.cpp)
qzdev_add_test(posix_platform_test
  platform/linux/report_reader_test.cpp
  platform/linux/named_mutex_test.cpp)
