# one module per driver family
target_sources(qzdev_core PRIVATE
  drivers/record_driver.cpp
  drivers/zephal_panel.cpp
  drivers/zephal_segments.cpp
  drivers/read_only.cpp
  drivers/signed_record.cpp
  drivers/drave.cpp
  drivers/small_device.cpp
  drivers/types_13_3_2.cpp)
