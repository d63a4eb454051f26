# The programs built beside the library include only its public and its
# internal interface header.
add_test(NAME programs_include_only_the_interfaces
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/include_rule_test.sh ${CMAKE_SOURCE_DIR})
