# the I/O engine
target_sources(qzdev_core PRIVATE
  io/report_queue.cpp
  io/output_steps.cpp
  io/line_writer.cpp
  io/unit.cpp)
