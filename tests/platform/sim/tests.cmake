# tests of platform/sim
qzdev_add_test(sim_bus_test platform/sim/sim_bus_test.cpp ${QZDEV_TEST_SYSTEM_SUPPORT})
qzdev_add_test(sim_input_test platform/sim/sim_input_test.cpp)
qzdev_add_test(sim_recording_test platform/sim/recording_test.cpp)
