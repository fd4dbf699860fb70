# Several whole units, each in its own network namespace (root only; the
# tests say why they skip elsewhere and fail under CI without root). The
# namespace tests (here, alarm.cmake, navshare.cmake) each start several
# units, so each counts as two of CTest's slots (the long ones start first:
# tests/test-costs.txt). Their namespaces are named after the test's process,
# so they may run beside each other.
korvid_test(test_system_network
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_system_network.cpp
          ${CMAKE_CURRENT_LIST_DIR}/test_system_sonarshare.cpp
          ${CMAKE_CURRENT_LIST_DIR}/test_system_netmenu.cpp
  PROPERTIES ENVIRONMENT KORVID_SCHED=normal TIMEOUT 900 PROCESSORS 2
)
korvid_test_path_definitions(test_system_network
  KORVID_SYSTEM_TEST_DIR ${CMAKE_CURRENT_LIST_DIR}
  KORVID_SYSTEM_GOLDENS ${CMAKE_CURRENT_LIST_DIR}/goldens
  KORVID_SYSTEM_ACTUAL ${CMAKE_CURRENT_BINARY_DIR}
  NVRAM_PROBE $<TARGET_FILE:nvram_probe>
  GPS_SIM_TOOL ${CMAKE_SOURCE_DIR}/tools/gpssim/gpssim.py)
add_dependencies(test_system_network korvid nvram_probe)
