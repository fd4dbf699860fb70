# The menus' questions over the network updater's timer: a whole unit with
# and without a network (the one with a network in a namespace, root only).
korvid_test(test_confirm_unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_confirm_unit.cpp
  PROPERTIES ENVIRONMENT KORVID_SCHED=normal TIMEOUT 900
)
korvid_test_path_definitions(test_confirm_unit
  KORVID_SYSTEM_TEST_DIR ${CMAKE_CURRENT_LIST_DIR}
  NVRAM_PROBE $<TARGET_FILE:nvram_probe>)
add_dependencies(test_confirm_unit korvid nvram_probe)
