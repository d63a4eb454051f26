# sources of qzdev/platform/sim
target_sources(qzdev_core PRIVATE
  platform/sim/sim_bus.cpp
  platform/sim/sim_handle.cpp
  platform/sim/sim_interface_set.cpp
  platform/sim/sim_paths.cpp
  platform/sim/recording.cpp
  platform/sim/recording_timeline.cpp
  platform/sim/recorded_bus.cpp
  platform/sim/recording_player.cpp
  platform/sim/recording_text.cpp)
