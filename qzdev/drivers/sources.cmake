# one module per driver class or family
target_sources(qzdev_core PRIVATE
  drivers/autopilot_panel.cpp
  drivers/zephal_input.cpp
  drivers/zephal_segments.cpp
  drivers/zephal_reports.cpp
  drivers/read_only.cpp
  drivers/read_only_decode.cpp
  drivers/byte_record.cpp
  drivers/byte_record_decode.cpp
  drivers/drave.cpp
  drivers/drave_decode.cpp
  drivers/small_device.cpp
  drivers/small_device_decode.cpp
  drivers/types_13_3_2.cpp
  drivers/types_13_3_2_decode.cpp
  drivers/signed_value.cpp
  drivers/signed_value_decode.cpp)
