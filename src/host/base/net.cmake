# The interface lookup is needed by the core's socket layer, so it lives in
# the base library that korvid_core links.
target_sources(korvid_host_base PRIVATE ${CMAKE_CURRENT_LIST_DIR}/host_net.cpp)
