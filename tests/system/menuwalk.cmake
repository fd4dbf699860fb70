# Every tab of the main menu walked by keys in a whole unit, with and without
# a fix and a chart card, with the emulated radar, autopilot (each in network
# namespaces: root only) and unit-link gateway, its rows compared with
# menu_rows.txt.
korvid_test(test_menu_walk_unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_menu_walk_unit.cpp
  LIBS korvid_graphics
  PROPERTIES ENVIRONMENT KORVID_SCHED=normal TIMEOUT 1500
)
korvid_test_path_definitions(test_menu_walk_unit
  MENU_ROWS ${CMAKE_CURRENT_LIST_DIR}/menu_rows.txt
  CHARTFIXTURE $<TARGET_FILE:chartfixture>
  HARBOUR_SPEC ${CMAKE_SOURCE_DIR}/tools/chartfixture/harbour.json
  LAKE_BASE_CARD ${CMAKE_SOURCE_DIR}/tools/chartfixture/lakebase.json
  LAKECARD $<TARGET_FILE:lakecard>
  KORVID_SYSTEM_TEST_DIR ${CMAKE_CURRENT_LIST_DIR}
  KORVID_RADARSENSOR $<TARGET_FILE:radarsensor>
  KORVID_RADAR_SCENE ${CMAKE_SOURCE_DIR}/src/host/radarsensor.scene
  KORVID_QLSIM ${CMAKE_SOURCE_DIR}/tools/qlsim/qlsim
  KORVID_GPSSIM ${CMAKE_SOURCE_DIR}/tools/gpssim/gpssim.py
  KORVID_GWSIM ${CMAKE_SOURCE_DIR}/tools/gwsim/gwsim
  NVRAM_PROBE $<TARGET_FILE:nvram_probe>)
add_dependencies(test_menu_walk_unit korvid chartfixture lakecard radarsensor nvram_probe)
