# A whole unit's accessory bus with emulated bus units (tools/accsim,
# Debian's pymodbus) on the far end of its accessory port: the polls, the
# units it reports, PC Connect's pause, the bus message over System Status.
korvid_test(test_accessory_unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_accessory_unit.cpp
  PROPERTIES ENVIRONMENT KORVID_SCHED=normal TIMEOUT 900
)
korvid_test_path_definitions(test_accessory_unit
  KORVID_SYSTEM_GOLDENS ${CMAKE_CURRENT_LIST_DIR}/goldens
  KORVID_SYSTEM_ACTUAL ${CMAKE_CURRENT_BINARY_DIR})
add_dependencies(test_accessory_unit korvid)
