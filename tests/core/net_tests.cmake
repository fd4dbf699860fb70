# Tests of the network message layer.
target_sources(test_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/test_net_datatype.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_net_gmsg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_net_sudp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_net_gmsg_tasks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_net_slp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_net_monitor.cpp
)
