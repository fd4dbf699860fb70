# The 3D chart in a whole unit: the harbour card with a terrain dataset of
# chartfixture, a fix fed on the NMEA port, the bird's-eye view rendered
# through Mesa.
korvid_test(test_chart3d_unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_chart3d_unit.cpp
  PROPERTIES ENVIRONMENT "KORVID_SCHED=normal;EGL_PLATFORM=surfaceless;LIBGL_ALWAYS_SOFTWARE=1"
             TIMEOUT 900
)
korvid_test_path_definitions(test_chart3d_unit
  CHARTFIXTURE $<TARGET_FILE:chartfixture>
  BAY_SPEC ${CMAKE_CURRENT_LIST_DIR}/bay3d.json
  HARBOUR_SPEC ${CMAKE_SOURCE_DIR}/tools/chartfixture/harbour.json
  BAY_PHOTO_SPEC ${CMAKE_CURRENT_LIST_DIR}/bay3d_photo.json
  BAY_BIGPHOTO_SPEC ${CMAKE_CURRENT_LIST_DIR}/bay3d_bigphoto.json
  HILLS_SPEC ${CMAKE_CURRENT_LIST_DIR}/hills3d.json
  GROUND_CHECK ${CMAKE_CURRENT_LIST_DIR}/ground_colours.py
  BIRDSEYE_CHECK ${CMAKE_CURRENT_LIST_DIR}/birdseye_position_check.py
  KORVID_SYSTEM_GOLDENS ${CMAKE_CURRENT_LIST_DIR}/goldens
  KORVID_SYSTEM_ACTUAL ${CMAKE_CURRENT_BINARY_DIR}
  NVRAM_PROBE $<TARGET_FILE:nvram_probe>)
add_dependencies(test_chart3d_unit korvid chartfixture nvram_probe)
