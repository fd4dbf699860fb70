# The chart task in a whole unit: cards written by chartfixture.
korvid_test(test_chart_unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_chart_unit.cpp
  PROPERTIES ENVIRONMENT KORVID_SCHED=normal TIMEOUT 900
)
korvid_test_path_definitions(test_chart_unit
  CHARTFIXTURE $<TARGET_FILE:chartfixture>
  HARBOUR_SPEC ${CMAKE_SOURCE_DIR}/tools/chartfixture/harbour.json)
add_dependencies(test_chart_unit korvid chartfixture)

# The chart panes in a whole unit: the harbour card, a fix fed on the NMEA
# port, the chart views compared with reviewed goldens.
korvid_test(test_chart_view_unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_chart_view_unit.cpp
  PROPERTIES ENVIRONMENT KORVID_SCHED=normal TIMEOUT 900
)
korvid_test_path_definitions(test_chart_view_unit
  CHARTFIXTURE $<TARGET_FILE:chartfixture>
  HARBOUR_SPEC ${CMAKE_SOURCE_DIR}/tools/chartfixture/harbour.json
  KORVID_SYSTEM_GOLDENS ${CMAKE_CURRENT_LIST_DIR}/goldens
  KORVID_SYSTEM_ACTUAL ${CMAKE_CURRENT_BINARY_DIR}
  CHART_GRID_CHECK ${CMAKE_CURRENT_LIST_DIR}/chart_grid_check.py
  CHART_LAND_CHECK ${CMAKE_CURRENT_LIST_DIR}/chart_land_check.py
  LAKE_BASE_CARD ${CMAKE_SOURCE_DIR}/tools/chartfixture/lakebase.json
  LAKECARD $<TARGET_FILE:lakecard>
  BASEMAP ${CMAKE_SOURCE_DIR}/tools/basemap/basemap.py
  BASEMAP_CACHE ${CMAKE_BINARY_DIR}/basemap
  NVRAM_PROBE $<TARGET_FILE:nvram_probe>)
add_dependencies(test_chart_view_unit korvid chartfixture lakecard nvram_probe)

# The navigation overlays in a whole unit: the harbour card, a fix and AIS
# fed on their ports, waypoints seeded by the store probe; reviewed goldens
# and positions against python3-pyproj.
korvid_test(test_overlay_unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_overlay_unit.cpp
  PROPERTIES ENVIRONMENT KORVID_SCHED=normal TIMEOUT 900
)
korvid_test_path_definitions(test_overlay_unit
  CHARTFIXTURE $<TARGET_FILE:chartfixture>
  HARBOUR_SPEC ${CMAKE_SOURCE_DIR}/tools/chartfixture/harbour.json
  KORVID_SYSTEM_GOLDENS ${CMAKE_CURRENT_LIST_DIR}/goldens
  KORVID_SYSTEM_ACTUAL ${CMAKE_CURRENT_BINARY_DIR}
  OVERLAY_CHECK ${CMAKE_CURRENT_LIST_DIR}/overlay_position_check.py
  BIRDSEYE_CHECK ${CMAKE_CURRENT_LIST_DIR}/birdseye_position_check.py
  AISGEN_DIR ${CMAKE_SOURCE_DIR}/tools/aisgen
  NAVSTORE_PROBE $<TARGET_FILE:navstore_probe>
  NVRAM_PROBE $<TARGET_FILE:nvram_probe>)
add_dependencies(test_overlay_unit korvid chartfixture navstore_probe nvram_probe)

# The Chart tab of the main menu from a first start, by keys: the items of a
# vector card, a lake card and live-chart layer folders against the tables of
# what each card brings, and what the items do to the chart.
korvid_test(test_chart_menus_unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_chart_menus_unit.cpp
  LIBS korvid_graphics
  PROPERTIES ENVIRONMENT KORVID_SCHED=normal TIMEOUT 900
)
korvid_test_path_definitions(test_chart_menus_unit
  CHARTFIXTURE $<TARGET_FILE:chartfixture>
  HARBOUR_SPEC ${CMAKE_SOURCE_DIR}/tools/chartfixture/harbour.json
  KORVID_SYSTEM_GOLDENS ${CMAKE_CURRENT_LIST_DIR}/goldens
  KORVID_SYSTEM_ACTUAL ${CMAKE_CURRENT_BINARY_DIR}
  LAKE_BASE_CARD ${CMAKE_SOURCE_DIR}/tools/chartfixture/lakebase.json
  LAKECARD $<TARGET_FILE:lakecard>)
add_dependencies(test_chart_menus_unit korvid chartfixture lakecard)
