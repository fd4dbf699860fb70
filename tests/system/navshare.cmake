# Waypoints shared between units: the navigation store and its sharing in
# network namespaces (root only).
add_executable(navshare_probe ${CMAKE_CURRENT_LIST_DIR}/navshare_probe.cpp)
target_compile_options(navshare_probe PRIVATE ${KORVID_WARNINGS})
# The kernel set-up before its tasks start (support/boot.h, header only).
target_include_directories(navshare_probe PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
target_link_libraries(navshare_probe PRIVATE korvid_core korvid_navengine korvid_navstore)
korvid_test(test_system_navshare
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_system_navshare.cpp
  PROPERTIES ENVIRONMENT KORVID_SCHED=normal TIMEOUT 900 PROCESSORS 2
)
korvid_test_path_definitions(test_system_navshare
  KORVID_SYSTEM_TEST_DIR ${CMAKE_CURRENT_LIST_DIR}
  NAVSHARE_PROBE $<TARGET_FILE:navshare_probe>
  NVRAM_PROBE $<TARGET_FILE:nvram_probe>)
add_dependencies(test_system_navshare navshare_probe nvram_probe)
