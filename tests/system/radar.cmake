# A radar master and the emulated radar sensor (src/host/radarsensor), each
# in a network namespace of its own (root only), with the sensor's log
# checked by an independent frame builder (radar_frames.py).
korvid_test(test_system_radar
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_system_radar.cpp
  PROPERTIES ENVIRONMENT KORVID_SCHED=normal TIMEOUT 1500 PROCESSORS 2
)
korvid_test_path_definitions(test_system_radar
  KORVID_SYSTEM_TEST_DIR ${CMAKE_CURRENT_LIST_DIR}
  KORVID_SYSTEM_GOLDENS ${CMAKE_CURRENT_LIST_DIR}/goldens
  KORVID_SYSTEM_ACTUAL ${CMAKE_CURRENT_BINARY_DIR}
  KORVID_RADARSENSOR $<TARGET_FILE:radarsensor>
  KORVID_RADAR_SCENE ${CMAKE_SOURCE_DIR}/src/host/radarsensor.scene
  NVRAM_PROBE $<TARGET_FILE:nvram_probe>
  RADARSHARE_PROBE $<TARGET_FILE:radarshare_probe>)
add_dependencies(test_system_radar korvid nvram_probe radarsensor radarshare_probe)

# A GMSG peer of the radar master that is no unit.
add_executable(radarshare_probe ${CMAKE_CURRENT_LIST_DIR}/radarshare_probe.cpp)
target_compile_options(radarshare_probe PRIVATE ${KORVID_WARNINGS})
target_include_directories(radarshare_probe PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
target_link_libraries(radarshare_probe PRIVATE korvid_radar_share korvid_core)
