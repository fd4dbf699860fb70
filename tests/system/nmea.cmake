# A whole unit fed NMEA 0183 through the far end of its GPS port: a
# generated log written by the test, and the same kind of log replayed by
# gpsd's gpsfake; PROJ and Python's calendar give the expected values.
korvid_test(test_nmea_unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_nmea_unit.cpp
  PROPERTIES ENVIRONMENT KORVID_SCHED=normal TIMEOUT 900
)
korvid_test_path_definitions(test_nmea_unit
  NMEA_LOG_TOOL ${CMAKE_SOURCE_DIR}/tools/nmealog/make_nmea_log.py
  NMEA_ORACLE ${CMAKE_CURRENT_LIST_DIR}/nmea_oracle.py
  NMEA_OUT_CHECK ${CMAKE_CURRENT_LIST_DIR}/nmea_out_check.py
  AIS_GEN_TOOL ${CMAKE_SOURCE_DIR}/tools/aisgen/aisgen.py
  AIS_CAT $<TARGET_FILE:aiscat>
  NVRAM_PROBE $<TARGET_FILE:nvram_probe>)
# The unit it runs (support/unit.h) is this build's korvid, or KORVID_TEST_BIN.
add_dependencies(test_nmea_unit korvid aiscat nvram_probe)

# A whole unit finding and setting up simulated GPS receivers of our own
# (tools/gpssim) on its GPS port, each talking only at its own rate.
korvid_test(test_gps_unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_gps_unit.cpp
  PROPERTIES ENVIRONMENT KORVID_SCHED=normal TIMEOUT 900
)
korvid_test_path_definitions(test_gps_unit
  GPS_SIM_TOOL ${CMAKE_SOURCE_DIR}/tools/gpssim/gpssim.py
  NVRAM_PROBE $<TARGET_FILE:nvram_probe>)
add_dependencies(test_gps_unit korvid nvram_probe)
