# The factory inline test on a running unit: a scripted test station on the
# far end of serial port 0.
korvid_test(test_inlinetest_unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_inlinetest_unit.cpp
  PROPERTIES ENVIRONMENT KORVID_SCHED=normal TIMEOUT 900
)
korvid_test_path_definitions(test_inlinetest_unit NVRAM_PROBE $<TARGET_FILE:nvram_probe>)
add_dependencies(test_inlinetest_unit korvid nvram_probe)
