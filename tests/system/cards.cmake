# Memory cards in a whole unit: card folders of the host board, the card
# service task, screenshots, recordings and the update offer.
korvid_test(test_cards_unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_cards_unit.cpp
  PROPERTIES ENVIRONMENT KORVID_SCHED=normal TIMEOUT 900
)
# The unit it runs (support/unit.h) is this build's korvid, or KORVID_TEST_BIN.
korvid_test_path_definitions(test_cards_unit
  NVRAM_PROBE $<TARGET_FILE:nvram_probe>
  KORVID_SYSTEM_GOLDENS ${CMAKE_CURRENT_LIST_DIR}/goldens
  KORVID_SYSTEM_ACTUAL ${CMAKE_CURRENT_BINARY_DIR})
add_dependencies(test_cards_unit korvid nvram_probe)
