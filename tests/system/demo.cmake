# The store demo of a whole unit in the point-of-sale state: the built-in
# script, EXIT handing the unit over, and a card script with an error.
korvid_test(test_demo_unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_demo_unit.cpp
  PROPERTIES ENVIRONMENT KORVID_SCHED=normal TIMEOUT 900
)
korvid_test_path_definitions(test_demo_unit NVRAM_PROBE $<TARGET_FILE:nvram_probe>)
add_dependencies(test_demo_unit korvid nvram_probe)
