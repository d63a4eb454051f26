# sources of qzdev
target_sources(qzdev_core PRIVATE
  hid_caps.cpp
  hid_descriptor_items.cpp
  hid_descriptor_builder.cpp
  hid_descriptor_parser.cpp)
