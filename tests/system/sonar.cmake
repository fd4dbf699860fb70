# The whole unit pinging the emulated coprocessor: the published depth
# follows the bottom, and a removed transducer is noticed; a unit held after
# a fixed number of pings shows its golden sonar picture.
korvid_test(test_sonar_unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_sonar_unit.cpp
  PROPERTIES ENVIRONMENT KORVID_SCHED=normal TIMEOUT 900
)
add_dependencies(test_sonar_unit korvid)
korvid_test_path_definitions(test_sonar_unit
  KORVID_SYSTEM_GOLDENS ${CMAKE_CURRENT_LIST_DIR}/goldens
  KORVID_SYSTEM_ACTUAL ${CMAKE_CURRENT_BINARY_DIR})
# The cursor test seeds a unit past its first start through the settings probe.
korvid_test_path_definitions(test_sonar_unit NVRAM_PROBE $<TARGET_FILE:nvram_probe>)
add_dependencies(test_sonar_unit nvram_probe)
