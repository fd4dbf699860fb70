# A unit in a network namespace with a simulated NMEA 2000 gateway (n2kgen)
# broadcasting into it (root only, as the other namespace tests).
korvid_test(test_system_n2k
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_system_n2k.cpp
  PROPERTIES ENVIRONMENT KORVID_SCHED=normal TIMEOUT 900 PROCESSORS 2
)
korvid_test_path_definitions(test_system_n2k
  KORVID_SYSTEM_TEST_DIR ${CMAKE_CURRENT_LIST_DIR}
  KORVID_SYSTEM_GOLDENS ${CMAKE_CURRENT_LIST_DIR}/goldens
  KORVID_SYSTEM_ACTUAL ${CMAKE_CURRENT_BINARY_DIR}
  N2KGEN_TOOL ${CMAKE_SOURCE_DIR}/tools/n2kgen/n2kgen.py
  NVRAM_PROBE $<TARGET_FILE:nvram_probe>)
add_dependencies(test_system_n2k korvid nvram_probe)
