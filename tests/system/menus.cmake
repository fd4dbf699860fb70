# The menus of a whole unit: opened, edited and closed with the keypad, the
# edited setting kept over a restart, the power-key menu beside them.
korvid_test(test_menu_unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_menu_unit.cpp
  PROPERTIES ENVIRONMENT KORVID_SCHED=normal TIMEOUT 900
)
korvid_test_path_definitions(test_menu_unit NVRAM_PROBE $<TARGET_FILE:nvram_probe>)
add_dependencies(test_menu_unit korvid nvram_probe)
