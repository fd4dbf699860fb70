# The autopilot link against the emulated autopilot tools/qlsim, in two
# network namespaces (root only).
korvid_test(test_system_autopilot
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_system_autopilot.cpp
  PROPERTIES ENVIRONMENT KORVID_SCHED=normal TIMEOUT 600 PROCESSORS 2
)
korvid_test_path_definitions(test_system_autopilot
  KORVID_SYSTEM_TEST_DIR ${CMAKE_CURRENT_LIST_DIR}
  KORVID_QLSIM ${CMAKE_SOURCE_DIR}/tools/qlsim/qlsim
  KORVID_GPSSIM ${CMAKE_SOURCE_DIR}/tools/gpssim/gpssim.py
  KORVID_NAVSEED ${CMAKE_SOURCE_DIR}/tools/navseed/navseed
  LAKECARD $<TARGET_FILE:lakecard>
  CHARTFIXTURE $<TARGET_FILE:chartfixture>
  LAKE_BASE_CARD ${CMAKE_SOURCE_DIR}/tools/chartfixture/lakebase.json
  KORVID_SYSTEM_GOLDENS ${CMAKE_CURRENT_LIST_DIR}/goldens
  KORVID_SYSTEM_ACTUAL ${CMAKE_CURRENT_BINARY_DIR}
  NVRAM_PROBE $<TARGET_FILE:nvram_probe>)
add_dependencies(test_system_autopilot korvid nvram_probe lakecard chartfixture)
