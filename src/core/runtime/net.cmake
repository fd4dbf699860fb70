# The network message layer: type descriptors, GMSG, sockets, segmented UDP,
# service discovery and the small network facilities.
target_sources(korvid_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/datatype.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gsocket.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gmsg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/u_gmsg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/t_gmsg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sudp_reassembly.cpp
  ${CMAKE_CURRENT_LIST_DIR}/t_sudp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/database_msg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/slp_wire.cpp
  ${CMAKE_CURRENT_LIST_DIR}/slp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/service.cpp
  ${CMAKE_CURRENT_LIST_DIR}/u_server_monitor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/u_networkdest.cpp
)
