# the backend in use, and what every backend shares
target_sources(qzdev_core PRIVATE
  platform/current_bus.cpp
  platform/debug_log.cpp
  platform/descriptor_record.cpp)
