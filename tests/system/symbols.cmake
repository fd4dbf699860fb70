# The program links every library it calls: no weak symbol of its own is
# left but the task table's entries.
add_test(NAME ProgramSymbols.OnlyTaskEntriesAreWeak
         COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/weak_symbols.py $<TARGET_FILE:korvid>
                 ${CMAKE_SOURCE_DIR}/src/core/lsvc.cpp)

# No C-style function of the program is defined with two parameter lists: a
# header that drifted from its definition would otherwise link silently. The
# test support library's fakes are held to the same names as the owners.
set(signature_files $<TARGET_FILE:korvid>)
if(TARGET korvid_test_support)
  list(APPEND signature_files $<TARGET_FILE:korvid_test_support>)
endif()
add_test(NAME ProgramSymbols.OneParameterListPerName
         COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/signatures.py ${signature_files})

# The libraries link in one order: no cycle between them but the awaited
# edges the script lists.
get_property(korvid_libraries GLOBAL PROPERTY KORVID_LIBRARIES)
set(korvid_library_files)
foreach(lib IN LISTS korvid_libraries)
  list(APPEND korvid_library_files $<TARGET_FILE:${lib}>)
endforeach()
add_test(NAME LibraryGraph.HasNoCycle
         COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/library_graph.py ${korvid_library_files})

# A library calls an owner above it only through the table of calls the
# owner hands in from its forced handovers object, never through a call
# registered from another file, a task's start or Main.
add_test(NAME LibraryGraph.OwnersHandCallsInFromHandovers
         COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/handovers.py ${CMAKE_SOURCE_DIR}/src
                 ${korvid_library_files} $<TARGET_OBJECTS:korvid>)

# Every function of src/ has a caller in the program, or is listed with the
# reason it has none.
add_test(NAME ProgramSymbols.EveryFunctionHasACaller
         COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/uncalled_functions.py $<TARGET_FILE:korvid>
                 ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_LIST_DIR}/uncalled_functions.txt)

# Every interface name of the module documents names code in src/, or is
# listed with the reason it does not.
add_test(NAME InterfaceNames.AppearInSource
         COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/apinames/apinames.py check ${CMAKE_SOURCE_DIR}/src
                 ${CMAKE_SOURCE_DIR}/tools/apinames/names.txt
                 ${CMAKE_SOURCE_DIR}/tools/apinames/exceptions.txt)
