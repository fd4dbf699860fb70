# Alarms shared between units: alarm tasks in network namespaces (root only).
add_executable(alarm_probe ${CMAKE_CURRENT_LIST_DIR}/alarm_probe.cpp)
target_compile_options(alarm_probe PRIVATE ${KORVID_WARNINGS})
# The kernel set-up before its tasks start (support/boot.h, header only).
target_include_directories(alarm_probe PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
target_link_libraries(alarm_probe PRIVATE korvid_core korvid_platform korvid_ui)
korvid_test(test_system_alarm
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_system_alarm.cpp
  PROPERTIES ENVIRONMENT KORVID_SCHED=normal TIMEOUT 900 PROCESSORS 2
)
korvid_test_path_definitions(test_system_alarm
  KORVID_SYSTEM_TEST_DIR ${CMAKE_CURRENT_LIST_DIR}
  ALARM_PROBE $<TARGET_FILE:alarm_probe>
  NVRAM_PROBE $<TARGET_FILE:nvram_probe>)
add_dependencies(test_system_alarm alarm_probe nvram_probe korvid)
