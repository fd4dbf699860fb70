# A whole unit with the wireless remote's dongle emulated on its NMEA port
# (tools/donglesim, Debian's pyserial): contact, modes, buttons, menus,
# resends, pairing and the dongle lost; with the weather receiver on the
# accessory bus (tools/accsim, Debian's pymodbus), the data page over the
# weather view.
korvid_test(test_remote_unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_remote_unit.cpp
  PROPERTIES ENVIRONMENT KORVID_SCHED=normal TIMEOUT 900
)
korvid_test_path_definitions(test_remote_unit
  KORVID_SYSTEM_GOLDENS ${CMAKE_CURRENT_LIST_DIR}/goldens
  KORVID_SYSTEM_ACTUAL ${CMAKE_CURRENT_BINARY_DIR}
  NVRAM_PROBE $<TARGET_FILE:nvram_probe>)
add_dependencies(test_remote_unit korvid nvram_probe)
