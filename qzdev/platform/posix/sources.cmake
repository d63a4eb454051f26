# POSIX pieces shared by the backends
target_sources(qzdev_core PRIVATE
  platform/posix/wake_event.cpp
  platform/posix/device_event_queue.cpp
  platform/posix/event_delivery.cpp
  platform/posix/program_loop.cpp
  platform/posix/report_reader.cpp
  platform/posix/named_mutex.cpp
  platform/posix/standard_output.cpp
  platform/posix/line_file.cpp)
