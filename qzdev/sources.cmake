# sources of qzdev (core)
target_sources(qzdev_core PRIVATE
  hid_device_info.cpp
  vendor_id.cpp
  text.cpp
  bounded_file.cpp
  input_dispatch.cpp
  registry.cpp
  discovery.cpp
  hotplug.cpp
  interface.cpp
  zephal_interface.cpp
  unit_listing.cpp
  interface_survey.cpp
  record_layout.cpp)
