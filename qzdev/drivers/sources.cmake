# one module per driver class or family
target_sources(qzdev_core PRIVATE
  drivers/autopilot_panel.cpp
  drivers/zephal_input.cpp
  drivers/zephal_segments.cpp
  drivers/zephal_reports.cpp
  drivers/read_only.cpp
  drivers/byte_record.cpp
  drivers/drave.cpp
  drivers/small_device.cpp
  drivers/types_13_3_2.cpp
  drivers/signed_value.cpp)
