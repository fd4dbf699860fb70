# The whole unit on the host board: devices under a fresh root, the screen
# by the control FIFO, keys, serial lines, tones, the supply voltage.
korvid_test(test_board_unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_board_unit.cpp
  LIBS korvid_host
  PROPERTIES ENVIRONMENT KORVID_SCHED=normal TIMEOUT 900
)
# The unit it runs (support/unit.h) is this build's korvid, or KORVID_TEST_BIN.
korvid_test_path_definitions(test_board_unit
  KORVID_RUN_SCRIPT ${CMAKE_SOURCE_DIR}/scripts/run
  NVRAM_PROBE $<TARGET_FILE:nvram_probe>)
add_dependencies(test_board_unit korvid nvram_probe)
