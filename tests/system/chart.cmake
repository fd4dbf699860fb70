# The chart task in a whole unit: cards written by chartfixture.
korvid_test(test_chart_unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_chart_unit.cpp
  LIBS korvid_host
  PROPERTIES ENVIRONMENT KORVID_SCHED=normal TIMEOUT 900
)
target_compile_definitions(test_chart_unit PRIVATE CHARTFIXTURE="$<TARGET_FILE:chartfixture>"
  HARBOUR_SPEC="${CMAKE_SOURCE_DIR}/tools/chartfixture/harbour.json")
add_dependencies(test_chart_unit korvid chartfixture)
