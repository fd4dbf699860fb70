# The navigation store across real processes: power cuts during saves and
# journal appends, and a full store seeded without groups.
add_executable(navstore_probe ${CMAKE_CURRENT_LIST_DIR}/navstore_probe.cpp)
target_compile_options(navstore_probe PRIVATE ${KORVID_WARNINGS})
target_link_libraries(navstore_probe PRIVATE ${KORVID_UI_GROUP} korvid_navstore korvid_navengine korvid_nav korvid_graphics korvid_host
                      korvid_core korvid_host_base korvid_fake_ethernet)
korvid_test(test_system_navstore SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_system_navstore.cpp
            LIBS korvid_core)
korvid_test_path_definitions(test_system_navstore
  NAVSTORE_PROBE $<TARGET_FILE:navstore_probe>
  KORVID_NAVSEED ${CMAKE_SOURCE_DIR}/tools/navseed/navseed)
add_dependencies(test_system_navstore navstore_probe)
