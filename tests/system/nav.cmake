# The navigation task in a whole unit: the simulator and man overboard, the
# current track over a stop and a kill (and on a store that fills up),
# formatting the navigation folders from the menu, and the navigation menus
# a person reaches by keys (the
# GoTo menu, the last waypoint's hot menu, a waypoint's screenshot, the
# warning of a nearly full track).
korvid_test(test_nav_unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_nav_unit.cpp
  LIBS korvid_host
  PROPERTIES ENVIRONMENT KORVID_SCHED=normal TIMEOUT 900
)
korvid_test_path_definitions(test_nav_unit
  NVRAM_PROBE $<TARGET_FILE:nvram_probe>
  NAVSTORE_PROBE $<TARGET_FILE:navstore_probe>
  KORVID_SYSTEM_GOLDENS ${CMAKE_CURRENT_LIST_DIR}/goldens
  KORVID_SYSTEM_ACTUAL ${CMAKE_CURRENT_BINARY_DIR})
add_dependencies(test_nav_unit korvid nvram_probe navstore_probe)
