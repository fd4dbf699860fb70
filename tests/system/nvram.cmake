# Settings persistence across real processes: restart and power cuts.
add_executable(nvram_probe ${CMAKE_CURRENT_LIST_DIR}/nvram_probe.cpp)
target_compile_options(nvram_probe PRIVATE ${KORVID_WARNINGS})
target_link_libraries(nvram_probe PRIVATE korvid_host korvid_core korvid_host_base)
korvid_test(test_system_nvram SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_system_nvram.cpp LIBS korvid_core)
target_compile_definitions(test_system_nvram PRIVATE NVRAM_PROBE="$<TARGET_FILE:nvram_probe>")
add_dependencies(test_system_nvram nvram_probe)
