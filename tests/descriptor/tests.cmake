# tests of descriptor: the report descriptor parser and the caps command
find_package(nlohmann_json 3 REQUIRED)

qzdev_add_test(descriptor_parser_test
  ${CMAKE_CURRENT_LIST_DIR}/fixture_caps_test.cpp)
target_link_libraries(descriptor_parser_test PRIVATE nlohmann_json::nlohmann_json)
