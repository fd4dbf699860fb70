# Two units in network namespaces exchanging GMSG, segmented UDP and SLP
# (root only; skipped elsewhere).
add_executable(test_system_net ${CMAKE_CURRENT_LIST_DIR}/test_system_net.cpp)
target_compile_options(test_system_net PRIVATE ${KORVID_WARNINGS})
target_link_libraries(test_system_net PRIVATE korvid_core korvid_test_support)
add_test(NAME system_net_two_units
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/net_two_units.sh $<TARGET_FILE:test_system_net>)
set_tests_properties(system_net_two_units PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180)
