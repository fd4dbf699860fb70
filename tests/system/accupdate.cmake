# Accessory software updates: a unit in one network namespace, a gateway or
# autopilot peer (accupdate_peer.py) in a second one (root only, as the
# other namespace tests).
korvid_test(test_system_accupdate
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_system_accupdate.cpp
  PROPERTIES ENVIRONMENT KORVID_SCHED=normal TIMEOUT 900 PROCESSORS 2
)
korvid_test_path_definitions(test_system_accupdate
  KORVID_SYSTEM_TEST_DIR ${CMAKE_CURRENT_LIST_DIR}
  KORVID_SYSTEM_GOLDENS ${CMAKE_CURRENT_LIST_DIR}/goldens
  KORVID_SYSTEM_ACTUAL ${CMAKE_CURRENT_BINARY_DIR}
  ACCUPDATE_PEER ${CMAKE_CURRENT_LIST_DIR}/accupdate_peer.py
  UPDATEFILE_TOOL ${CMAKE_SOURCE_DIR}/tools/updatefile/updatefile
  NVRAM_PROBE $<TARGET_FILE:nvram_probe>)
add_dependencies(test_system_accupdate korvid nvram_probe)
