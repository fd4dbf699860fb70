# The navigation task in a whole unit: the simulator and man overboard, the
# current track over a stop and a kill, and formatting the navigation folders
# from the menu.
korvid_test(test_nav_unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_nav_unit.cpp
  LIBS korvid_host
  PROPERTIES ENVIRONMENT KORVID_SCHED=normal TIMEOUT 900
)
korvid_test_path_definitions(test_nav_unit
  NVRAM_PROBE $<TARGET_FILE:nvram_probe>
  NAVSTORE_PROBE $<TARGET_FILE:navstore_probe>)
add_dependencies(test_nav_unit korvid nvram_probe navstore_probe)
