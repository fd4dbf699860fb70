# PC Connect on a running unit: commands and the navigation item stream both
# ways over the far end of serial port 0, with lrzsz's sx and rx as the PC.
korvid_test(test_pcc_unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_pcc_unit.cpp
  PROPERTIES ENVIRONMENT KORVID_SCHED=normal TIMEOUT 900
)
korvid_test_path_definitions(test_pcc_unit
  NAV_STREAM_DECODER ${CMAKE_CURRENT_LIST_DIR}/nav_stream_decode.py
  NVRAM_PROBE $<TARGET_FILE:nvram_probe>
  NAVSTORE_PROBE $<TARGET_FILE:navstore_probe>
  KORVID_SYSTEM_GOLDENS ${CMAKE_CURRENT_LIST_DIR}/goldens
  KORVID_SYSTEM_ACTUAL ${CMAKE_CURRENT_BINARY_DIR})
add_dependencies(test_pcc_unit korvid nvram_probe navstore_probe)
