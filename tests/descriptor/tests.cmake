# tests of descriptor: the report descriptor parser, the descriptor made of
# capabilities, the caps command and the descriptor a recording carries
if(NOT TARGET nlohmann_json::nlohmann_json)  # the Windows build brings its own
  find_package(nlohmann_json 3 REQUIRED)
endif()

qzdev_add_test(descriptor_parser_test
  ${CMAKE_CURRENT_LIST_DIR}/fixture_caps_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/descriptor_parser_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/item_listing_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rebuilt_descriptor_test.cpp)
target_link_libraries(descriptor_parser_test PRIVATE nlohmann_json::nlohmann_json)

qzdev_add_test(caps_command_test
  ${CMAKE_CURRENT_LIST_DIR}/../tools/caps_command_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../tools/device_target_test.cpp
  ${CMAKE_SOURCE_DIR}/tools/qzdev/caps_command.cpp
  ${CMAKE_SOURCE_DIR}/tools/qzdev/device_target.cpp
  ${CMAKE_SOURCE_DIR}/tools/qzdev/command_line.cpp)
target_include_directories(caps_command_test PRIVATE ${CMAKE_SOURCE_DIR}/tools/qzdev)
target_link_libraries(caps_command_test PRIVATE nlohmann_json::nlohmann_json)
