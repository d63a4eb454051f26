# sources of qzdev/platform/linux: the hidraw backend
target_sources(qzdev_core PRIVATE
  platform/linux/sysfs_root.cpp
  platform/linux/uevent.cpp
  platform/linux/device_path.cpp
  platform/linux/hidraw_scan.cpp
  platform/linux/hidraw_handle.cpp
  platform/linux/hidraw_open.cpp
  platform/linux/error_codes.cpp
  platform/linux/notice_source.cpp
  platform/linux/kernel_uevent.cpp
  platform/linux/hidraw_tracker.cpp
  platform/linux/hidraw_watcher.cpp
  platform/linux/linux_bus.cpp
  platform/linux/sim_channel.cpp)

# Device events come from udev's monitor when a udev daemon runs; without
# libudev the kernel's uevent socket serves alone (Debian: libudev-dev).
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(QZDEV_LIBUDEV QUIET IMPORTED_TARGET libudev)
endif()
if(QZDEV_LIBUDEV_FOUND)
  target_sources(qzdev_core PRIVATE platform/linux/udev_monitor.cpp)
  target_link_libraries(qzdev_core PRIVATE PkgConfig::QZDEV_LIBUDEV)
  target_compile_definitions(qzdev_core PRIVATE QZDEV_HAVE_LIBUDEV=1)
else()
  message(WARNING "libudev not found (Debian: libudev-dev): device events only from the kernel's uevent socket")
endif()
