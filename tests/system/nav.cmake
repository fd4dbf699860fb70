# The navigation task in a whole unit: the simulator and man overboard, and
# the current track over a stop and a kill.
korvid_test(test_nav_unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_nav_unit.cpp
  LIBS korvid_host
  PROPERTIES ENVIRONMENT KORVID_SCHED=normal TIMEOUT 300
)
add_dependencies(test_nav_unit korvid)
