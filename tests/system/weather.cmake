# A whole unit with the satellite weather receiver emulated on its accessory
# port (tools/accsim serving tools/wxgen's field, Debian's pymodbus) and a
# fix from tools/gpssim: the poll, attention, blocks with their failures,
# the boat-area summary against wxgen's, alerts, data age and the firmware
# download.
korvid_test(test_weather_unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_weather_unit.cpp
  PROPERTIES ENVIRONMENT KORVID_SCHED=normal TIMEOUT 900
)
korvid_test_path_definitions(test_weather_unit
  KORVID_WXGEN ${CMAKE_SOURCE_DIR}/tools/wxgen/wxgen
  KORVID_GPSSIM ${CMAKE_SOURCE_DIR}/tools/gpssim/gpssim.py)
add_dependencies(test_weather_unit korvid)
