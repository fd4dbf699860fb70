# The pilot book in a whole unit: a card written by tools/pbcard, view 29
# and its pane, the keys in it, the pages its buttons lead to, the pane
# against reviewed goldens, and the card pulled.
korvid_test(test_pilotbook_unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_pilotbook_unit.cpp
  PROPERTIES ENVIRONMENT KORVID_SCHED=normal TIMEOUT 900
)
korvid_test_path_definitions(test_pilotbook_unit
  KORVID_PBCARD ${CMAKE_SOURCE_DIR}/tools/pbcard/pbcard
  KORVID_SYSTEM_GOLDENS ${CMAKE_CURRENT_LIST_DIR}/goldens
  KORVID_SYSTEM_ACTUAL ${CMAKE_CURRENT_BINARY_DIR})
add_dependencies(test_pilotbook_unit korvid)
