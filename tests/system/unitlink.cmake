# Two whole units joined by the unit-link gateway (tools/gwsim, Debian's
# pymodbus), a head on each unit's accessory port: the handshake, the shared
# position, clock, depth and alarm settings, a barometer on one unit's bus
# (beside the gateway) shown alike on both, the firmware gate and download,
# the incompatible linked unit and the removal on an Ethernet network; the
# shared waypoints, synchronisations, a gateway restarted empty and the
# unit-link screens.
korvid_test(test_unitlink_units
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_unitlink_units.cpp
  PROPERTIES ENVIRONMENT KORVID_SCHED=normal TIMEOUT 900
)
korvid_test_path_definitions(test_unitlink_units
  KORVID_SYSTEM_GOLDENS ${CMAKE_CURRENT_LIST_DIR}/goldens
  KORVID_SYSTEM_ACTUAL ${CMAKE_CURRENT_BINARY_DIR}
  KORVID_GWSIM ${CMAKE_SOURCE_DIR}/tools/gwsim/gwsim
  KORVID_GPSSIM ${CMAKE_SOURCE_DIR}/tools/gpssim/gpssim.py
  KORVID_NAVSEED ${CMAKE_SOURCE_DIR}/tools/navseed/navseed
  NAV_CARD_FIXTURES ${CMAKE_SOURCE_DIR}/tests/navstore/nav_card_fixtures.py
  KORVID_NAVCALC $<TARGET_FILE:navcalc>
  NAVSTORE_PROBE $<TARGET_FILE:navstore_probe>)
add_dependencies(test_unitlink_units korvid navcalc navstore_probe)
