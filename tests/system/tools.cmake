# The emulated peers as a newcomer meets them: each option of their --help
# described, bad arguments refused in one line, the gateway's heads each
# with its own unit type, following a unit started again, and the
# autopilot's control taking a FIFO as well as a growing file.
set(korvid_peer_tools
  ${CMAKE_SOURCE_DIR}/tools/gwsim/gwsim ${CMAKE_SOURCE_DIR}/tools/accsim/accsim
  ${CMAKE_SOURCE_DIR}/tools/donglesim/donglesim ${CMAKE_SOURCE_DIR}/tools/qlsim/qlsim)
add_test(NAME PeerTools.EveryOptionIsDescribed
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/tool_manners.py help
                 ${korvid_peer_tools})
add_test(NAME PeerTools.BadArgumentsAreRefusedInOneLine
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/tool_manners.py refuse
                 ${korvid_peer_tools})
add_test(NAME PeerTools.TheGatewayFollowsARestartedUnit
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/tool_manners.py gwsim
                 ${CMAKE_SOURCE_DIR}/tools/gwsim/gwsim)
add_test(NAME PeerTools.TheAutopilotTakesAFifoAsItsControl
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/tool_manners.py qlsim
                 ${CMAKE_SOURCE_DIR}/tools/qlsim/qlsim)
set_tests_properties(PeerTools.EveryOptionIsDescribed PeerTools.BadArgumentsAreRefusedInOneLine
                     PeerTools.TheGatewayFollowsARestartedUnit
                     PeerTools.TheAutopilotTakesAFifoAsItsControl PROPERTIES TIMEOUT 300)
