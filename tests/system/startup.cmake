# The start-up of a whole unit: the splash, the start-up menu and the
# disclaimer in turn with their goldens, the state each path reaches, and
# the factory reset from the menu kept over a restart.
korvid_test(test_startup_unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_startup_unit.cpp
  PROPERTIES ENVIRONMENT KORVID_SCHED=normal TIMEOUT 900
)
korvid_test_path_definitions(test_startup_unit
  KORVID_SYSTEM_GOLDENS ${CMAKE_CURRENT_LIST_DIR}/goldens
  KORVID_SYSTEM_ACTUAL ${CMAKE_CURRENT_BINARY_DIR}
  NVRAM_PROBE $<TARGET_FILE:nvram_probe>)
add_dependencies(test_startup_unit korvid nvram_probe)
