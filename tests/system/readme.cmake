# The README's tool commands as a newcomer copies them: each names a program
# that runs, the writers among them run as written, the peers take every
# option as written; and the writers' own --help describes each option.
add_test(NAME Readme.ToolCommandsRunAsWritten
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/readme_commands.py
                 ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_BINARY_DIR})
add_test(NAME Readme.WritersDescribeEveryOption
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/tool_manners.py help
                 ${CMAKE_SOURCE_DIR}/tools/wxgen/wxgen ${CMAKE_SOURCE_DIR}/tools/navseed/navseed
                 ${CMAKE_SOURCE_DIR}/tools/updatefile/updatefile
                 ${CMAKE_SOURCE_DIR}/tools/gpssim/gpssim.py)
set_tests_properties(Readme.ToolCommandsRunAsWritten Readme.WritersDescribeEveryOption
                     PROPERTIES TIMEOUT 900)
