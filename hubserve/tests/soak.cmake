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
math(EXPR hub_soak_timeout "${HUB_SOAK_SECONDS} + 120")
set_tests_properties(hub.soak.EightClientsAtSixtyHertzWithChurn PROPERTIES
                     LABELS soak TIMEOUT ${hub_soak_timeout})
