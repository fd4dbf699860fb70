# Every tab of the main menu walked by keys in a whole unit, with and without
# a fix and a chart card, its rows compared with menu_rows.txt.
korvid_test(test_menu_walk_unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_menu_walk_unit.cpp
  LIBS korvid_host
  PROPERTIES ENVIRONMENT KORVID_SCHED=normal TIMEOUT 900
)
korvid_test_path_definitions(test_menu_walk_unit
  MENU_ROWS ${CMAKE_CURRENT_LIST_DIR}/menu_rows.txt
  CHARTFIXTURE $<TARGET_FILE:chartfixture>
  HARBOUR_SPEC ${CMAKE_SOURCE_DIR}/tools/chartfixture/harbour.json
  LAKE_BASE_CARD ${CMAKE_SOURCE_DIR}/tools/chartfixture/lakebase.json
  LAKECARD $<TARGET_FILE:lakecard>)
add_dependencies(test_menu_walk_unit korvid chartfixture lakecard)
