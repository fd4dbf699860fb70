# The program links every library it calls: no weak symbol of its own is
# left but the task table's entries.
add_test(NAME ProgramSymbols.OnlyTaskEntriesAreWeak
         COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/weak_symbols.py $<TARGET_FILE:korvid>
                 ${CMAKE_SOURCE_DIR}/src/core/lsvc.cpp)
