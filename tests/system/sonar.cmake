# The whole unit pinging the emulated coprocessor: the published depth
# follows the bottom, and a removed transducer is noticed.
korvid_test(test_sonar_unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_sonar_unit.cpp
  LIBS korvid_host
  PROPERTIES ENVIRONMENT KORVID_SCHED=normal TIMEOUT 180
)
add_dependencies(test_sonar_unit korvid)
