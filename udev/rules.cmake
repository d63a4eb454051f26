# The udev rule's form of a vendor ID: QZDEV_VENDOR_ID is hex with 0x (as
# the library's sources take it); sysfs writes idVendor as 4 lower-case hex
# digits without it. Sets QZDEV_UDEV_VENDOR, or stops with an error for a
# value that is not a 16-bit hex number with 0x.
function(qzdev_udev_vendor vendor_id)
  if(NOT vendor_id MATCHES "^0[xX]([0-9A-Fa-f]+)$")
    message(FATAL_ERROR "QZDEV_VENDOR_ID='${vendor_id}' is not a hex number with 0x (e.g. 0x1234)")
  endif()
  string(REGEX REPLACE "^0+" "" digits "${CMAKE_MATCH_1}")
  string(LENGTH "${digits}" length)
  if(length GREATER 4)
    message(FATAL_ERROR "QZDEV_VENDOR_ID='${vendor_id}' does not fit in 16 bits")
  endif()
  string(TOLOWER "${digits}" digits)
  while(length LESS 4)
    string(PREPEND digits "0")
    math(EXPR length "${length} + 1")
  endwhile()
  set(QZDEV_UDEV_VENDOR "${digits}" PARENT_SCOPE)
endfunction()

# Run as a script (cmake -DQZDEV_VENDOR_ID=... -DRULES_OUT=file -P rules.cmake):
# writes the rules file for that vendor ID and prints its rule line.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  qzdev_udev_vendor("${QZDEV_VENDOR_ID}")
  configure_file(${CMAKE_CURRENT_LIST_DIR}/70-qzdev.rules.in ${RULES_OUT} @ONLY)
  file(STRINGS ${RULES_OUT} rule REGEX "^KERNEL==")
  message("${rule}")
endif()
