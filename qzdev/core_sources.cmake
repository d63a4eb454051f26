# sources of qzdev (core)
target_sources(qzdev_core PRIVATE
  hid_device_info.cpp
  product_table.cpp
  vendor_id.cpp
  input_dispatch.cpp
  registry.cpp
  discovery.cpp
  interface.cpp
  unit_listing.cpp)
