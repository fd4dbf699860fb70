# Settings persistence across real processes: restart and power cuts.
add_executable(nvram_probe ${CMAKE_CURRENT_LIST_DIR}/nvram_probe.cpp)
target_compile_options(nvram_probe PRIVATE ${KORVID_WARNINGS})
target_link_libraries(nvram_probe PRIVATE korvid_core)
korvid_test(test_system_nvram SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_system_nvram.cpp)
korvid_test_path_definitions(test_system_nvram NVRAM_PROBE $<TARGET_FILE:nvram_probe>)
add_dependencies(test_system_nvram nvram_probe)
# A whole unit's settings: the settings command, restarts, stops by signal
# and a damaged store.
korvid_test(test_settings_unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_settings_unit.cpp
  LIBS korvid_core
  PROPERTIES ENVIRONMENT KORVID_SCHED=normal TIMEOUT 900
)
korvid_test_path_definitions(test_settings_unit KORVID_CORE_TEST_DIR ${CMAKE_SOURCE_DIR}/tests/core)
add_dependencies(test_settings_unit korvid)
