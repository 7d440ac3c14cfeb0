# The relay soak: the real hubserve with eight loopback clients at 60 Hz and churn. A minute
# in every ctest run (label "soak"); longer by hand:
#   hubserve/tests/hub_soak_tests --seconds=600
add_executable(hub_soak_tests soak_relay.cpp server_process.cpp)
target_link_libraries(hub_soak_tests PRIVATE hub_core GTest::gtest util project_warnings)
target_compile_definitions(hub_soak_tests PRIVATE HUBSERVE_EXE="$<TARGET_FILE:hubserve>")
add_dependencies(hub_soak_tests hubserve)
set(HUB_SOAK_SECONDS 60 CACHE STRING "Length of the relay soak that ctest runs, in seconds")
add_test(NAME hub.soak.EightClientsAtSixtyHertzWithChurn
         COMMAND hub_soak_tests --seconds=${HUB_SOAK_SECONDS})
math(EXPR hub_soak_timeout "${HUB_SOAK_SECONDS} + 120 * ${HUB_WAIT_SCALE}")
set_tests_properties(hub.soak.EightClientsAtSixtyHertzWithChurn PROPERTIES
                     LABELS soak TIMEOUT ${hub_soak_timeout})

# Faults, with the real hubserve on loopback: a client that vanishes, the log file made
# unwritable while the server runs, and the chat with a full set, resets, a member that
# never reads, and random bytes.
add_executable(hub_fault_tests fault_relay.cpp fault_chat.cpp server_process.cpp)
target_link_libraries(hub_fault_tests PRIVATE hub_core hub_chat GTest::gtest_main util project_warnings)
target_compile_definitions(hub_fault_tests PRIVATE HUBSERVE_EXE="$<TARGET_FILE:hubserve>")
add_dependencies(hub_fault_tests hubserve)
math(EXPR hub_fault_timeout "180 * ${HUB_WAIT_SCALE}")
gtest_discover_tests(hub_fault_tests TEST_PREFIX "hub.fault." DISCOVERY_TIMEOUT 30
                     PROPERTIES TIMEOUT ${hub_fault_timeout} LABELS fault)
