# the backend in use
target_sources(qzdev_core PRIVATE
  platform/current_bus.cpp
  platform/debug_log.cpp)
