# A whole unit with the downrigger link unit emulated on its accessory port
# (tools/accsim, Debian's pymodbus): the firmware download, the defaults
# written, the depth fed, the probe and its info box.
korvid_test(test_downrigger_unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_downrigger_unit.cpp
  PROPERTIES ENVIRONMENT KORVID_SCHED=normal TIMEOUT 900
)
korvid_test_path_definitions(test_downrigger_unit
  KORVID_SYSTEM_GOLDENS ${CMAKE_CURRENT_LIST_DIR}/goldens
  KORVID_SYSTEM_ACTUAL ${CMAKE_CURRENT_BINARY_DIR}
  NVRAM_PROBE $<TARGET_FILE:nvram_probe>)
add_dependencies(test_downrigger_unit korvid nvram_probe)
