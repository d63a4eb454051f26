# POSIX pieces shared by the backends
target_sources(qzdev_core PRIVATE
  platform/posix/wake_event.cpp
  platform/posix/device_event_queue.cpp
  platform/posix/report_reader.cpp
  platform/posix/named_mutex.cpp
  platform/posix/standard_output.cpp)
