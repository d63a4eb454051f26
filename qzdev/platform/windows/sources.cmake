# sources of qzdev/platform/windows: hid.dll, SetupAPI, the notification
# window, and the simulated bus's named-pipe channel
target_sources(qzdev_core PRIVATE
  platform/windows/wake_event.cpp
  platform/windows/named_mutex.cpp
  platform/windows/device_event_queue.cpp
  platform/windows/notify_window.cpp
  platform/windows/overlapped_read.cpp
  platform/windows/sim_channel.cpp
  platform/windows/hid_capabilities.cpp
  platform/windows/hid_handle.cpp
  platform/windows/hid_interfaces.cpp
  platform/windows/windows_bus.cpp
  platform/windows/program_loop.cpp
  platform/windows/standard_output.cpp
  platform/windows/line_file.cpp
  platform/windows/system_error_text.cpp
  platform/windows/open_problem.cpp)
target_link_libraries(qzdev_core PUBLIC hid setupapi)
