# The chart information panel in a whole unit: a card whose chart carries
# port services, business records, a photo, a pilot-book page or tide
# stations (chartfixture), a fix fed on the NMEA port.
korvid_test(test_chart_info_unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_chart_info_unit.cpp
  PROPERTIES ENVIRONMENT KORVID_SCHED=normal TIMEOUT 900
)
korvid_test_path_definitions(test_chart_info_unit
  CHARTFIXTURE $<TARGET_FILE:chartfixture>
  PORTINFO_SPEC ${CMAKE_SOURCE_DIR}/tools/chartfixture/portinfo.json
  PORTGUIDE_SPEC ${CMAKE_SOURCE_DIR}/tools/chartfixture/portguide.json
  TWOCHARTS_SPEC ${CMAKE_SOURCE_DIR}/tools/chartfixture/twocharts.json
  TIDES_SPEC ${CMAKE_SOURCE_DIR}/tools/chartfixture/tides.json
  KORVID_SYSTEM_GOLDENS ${CMAKE_CURRENT_LIST_DIR}/goldens
  KORVID_SYSTEM_ACTUAL ${CMAKE_CURRENT_BINARY_DIR}
  CHART_INFO_CHECK ${CMAKE_CURRENT_LIST_DIR}/chart_info_check.py
  TIDE_PANEL_CHECK ${CMAKE_CURRENT_LIST_DIR}/tide_panel_check.py
  TIDE_ORACLE ${CMAKE_SOURCE_DIR}/tests/chartinfo/neaps_oracle.mjs
  TIDE_STATIONS ${CMAKE_SOURCE_DIR}/tests/chartinfo/data/stations.json
  TC_NODE_MODULES ${CMAKE_SOURCE_DIR}/.deps/node/node_modules
  NVRAM_PROBE $<TARGET_FILE:nvram_probe>)
add_dependencies(test_chart_info_unit korvid chartfixture nvram_probe)
