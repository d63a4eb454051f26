# tests of fuzz_regressions: inputs the fuzz targets under fuzz/ found faults with
qzdev_add_test(fuzz_regression_test
  ${CMAKE_CURRENT_LIST_DIR}/descriptor_regression_test.cpp)
