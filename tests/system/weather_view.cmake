# A whole unit with the weather receiver emulated on its accessory port
# (tools/accsim serving one still storm of tools/wxgen's field west of the
# boat) and a fix from tools/gpssim: the weather views, the menus, the
# overlay against the blend of the weather colours, the legends, the
# banner and alert, loop playback, and the receiver screens.
korvid_test(test_weather_view_unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_weather_view_unit.cpp
  PROPERTIES ENVIRONMENT KORVID_SCHED=normal TIMEOUT 900
)
korvid_test_path_definitions(test_weather_view_unit
  KORVID_SYSTEM_GOLDENS ${CMAKE_CURRENT_LIST_DIR}/goldens
  KORVID_SYSTEM_ACTUAL ${CMAKE_CURRENT_BINARY_DIR}
  KORVID_GPSSIM ${CMAKE_SOURCE_DIR}/tools/gpssim/gpssim.py
  KORVID_BLEND_CHECK ${CMAKE_CURRENT_LIST_DIR}/weather_blend_check.py
  KORVID_INFO_BUILDER ${CMAKE_SOURCE_DIR}/tests/weather/weather_info_builder.py
  NVRAM_PROBE $<TARGET_FILE:nvram_probe>)
add_dependencies(test_weather_view_unit korvid nvram_probe)
