# The waypoint manager in a whole unit, worked by keys over a seeded store.
korvid_test(test_wpm_unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_wpm_unit.cpp
  PROPERTIES ENVIRONMENT KORVID_SCHED=normal TIMEOUT 1500
)
korvid_test_path_definitions(test_wpm_unit
  NVRAM_PROBE $<TARGET_FILE:nvram_probe>
  NAVSTORE_PROBE $<TARGET_FILE:navstore_probe>
  NAV_STREAM_DECODER ${CMAKE_CURRENT_LIST_DIR}/nav_stream_decode.py
  KORVID_SYSTEM_GOLDENS ${CMAKE_CURRENT_LIST_DIR}/goldens
  KORVID_SYSTEM_ACTUAL ${CMAKE_CURRENT_BINARY_DIR})
add_dependencies(test_wpm_unit korvid nvram_probe navstore_probe)
