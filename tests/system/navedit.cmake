# The navigation edit dialogs in a whole unit, worked by keys: the current
# track's appearance, the saved tracks' defaults, the AIS limits and the
# AIS target list fed by our own encoder on the AIS port.
korvid_test(test_navedit_unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_navedit_unit.cpp
  PROPERTIES ENVIRONMENT KORVID_SCHED=normal TIMEOUT 900
)
korvid_test_path_definitions(test_navedit_unit
  NVRAM_PROBE $<TARGET_FILE:nvram_probe>
  AIS_GEN_DIR ${CMAKE_SOURCE_DIR}/tools/aisgen
  KORVID_SYSTEM_GOLDENS ${CMAKE_CURRENT_LIST_DIR}/goldens
  KORVID_SYSTEM_ACTUAL ${CMAKE_CURRENT_BINARY_DIR})
add_dependencies(test_navedit_unit korvid nvram_probe)
