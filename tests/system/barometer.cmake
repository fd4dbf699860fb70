# A whole unit with the barometer emulated on its accessory port
# (tools/accsim, Debian's pymodbus): the reads and writes when it is found,
# the poll, the menu, the alarms, going offline, the view and the info box.
korvid_test(test_barometer_unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_barometer_unit.cpp
  PROPERTIES ENVIRONMENT KORVID_SCHED=normal TIMEOUT 900
)
korvid_test_path_definitions(test_barometer_unit
  KORVID_SYSTEM_GOLDENS ${CMAKE_CURRENT_LIST_DIR}/goldens
  KORVID_SYSTEM_ACTUAL ${CMAKE_CURRENT_BINARY_DIR}
  NVRAM_PROBE $<TARGET_FILE:nvram_probe>)
add_dependencies(test_barometer_unit korvid nvram_probe)
