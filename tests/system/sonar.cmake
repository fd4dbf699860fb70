# The whole unit pinging the emulated coprocessor: the published depth
# follows the bottom, and a removed transducer is noticed.
korvid_test(test_sonar_unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_sonar_unit.cpp
  LIBS korvid_host
  PROPERTIES ENVIRONMENT KORVID_SCHED=normal TIMEOUT 180
)
add_dependencies(test_sonar_unit korvid)
# The cursor test seeds a unit past its first start through the settings probe.
target_compile_definitions(test_sonar_unit PRIVATE NVRAM_PROBE="$<TARGET_FILE:nvram_probe>")
add_dependencies(test_sonar_unit nvram_probe)
