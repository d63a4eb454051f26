# sources of qzdev/platform/linux: the hidraw backend
target_sources(qzdev_core PRIVATE
  platform/linux/sysfs_root.cpp
  platform/linux/uevent.cpp
  platform/linux/device_path.cpp
  platform/linux/hidraw_scan.cpp
  platform/linux/hidraw_handle.cpp
  platform/linux/hidraw_open.cpp
  platform/linux/error_codes.cpp
  platform/linux/linux_bus.cpp)
