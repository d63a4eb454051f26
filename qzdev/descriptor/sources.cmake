# sources of qzdev: the report descriptor parser and the capabilities it yields
target_sources(qzdev_core PRIVATE
  descriptor/caps.cpp
  descriptor/items.cpp
  descriptor/item_listing.cpp
  descriptor/builder.cpp
  descriptor/parser.cpp
  descriptor/rebuilt_descriptor.cpp)
