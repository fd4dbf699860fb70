# The program links every library it calls: no weak symbol of its own is
# left but the task table's entries.
add_test(NAME ProgramSymbols.OnlyTaskEntriesAreWeak
         COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/weak_symbols.py $<TARGET_FILE:korvid>
                 ${CMAKE_SOURCE_DIR}/src/core/runtime/lsvc.cpp)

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
# edges the script lists. And each library's link line names exactly the
# libraries it calls: the file below holds every library's direct link
# line, as CMake has it.
get_property(korvid_libraries GLOBAL PROPERTY KORVID_LIBRARIES)
set(korvid_library_files)
set(korvid_library_links "")
foreach(lib IN LISTS korvid_libraries)
  list(APPEND korvid_library_files $<TARGET_FILE:${lib}>)
  string(APPEND korvid_library_links "${lib}: $<JOIN:$<TARGET_PROPERTY:${lib},LINK_LIBRARIES>, >\n")
endforeach()
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/library_links.txt CONTENT "${korvid_library_links}")
add_test(NAME LibraryGraph.LinksInOneOrderAsCalled
         COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/library_graph.py
                 --links ${CMAKE_CURRENT_BINARY_DIR}/library_links.txt ${korvid_library_files})

# Each library has a folder of its own, named in the map of src/README.md,
# and its headers there declare only what it defines: the file below holds
# every library's folder of definition and sources, as CMake has them; the
# libraries and the program give what each defines.
if(NOT KORVID_ONLY)
  set(korvid_library_sources "")
  foreach(lib IN LISTS korvid_libraries)
    string(APPEND korvid_library_sources
           "${lib}\t$<TARGET_PROPERTY:${lib},SOURCE_DIR>\t$<TARGET_PROPERTY:${lib},SOURCES>\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/library_sources.txt CONTENT "${korvid_library_sources}")
  add_test(NAME LibraryGraph.EachLibraryInAFolderOfItsOwn
           COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/library_graph.py
                   --folders ${CMAKE_CURRENT_BINARY_DIR}/library_sources.txt ${CMAKE_SOURCE_DIR}/src
                   ${korvid_library_files} $<TARGET_FILE:korvid>)
endif()
# The folder check itself, on small trees of its own.
add_test(NAME LibraryGraph.FolderCheckFindsStrayDeclarations
         COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/library_graph_test.py)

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

# The same verdict on a Release build, whose optimiser inlines, clones and
# folds otherwise: the normal build also builds the program alone that way
# (no sanitizers, line tables for the check) in release/ of the build
# folder, through the same compiler cache and linker.
option(KORVID_CHECK_RELEASE "Build a Release korvid beside the tests and check its uncalled functions" ON)
if(KORVID_CHECK_RELEASE AND NOT KORVID_ONLY)
  include(ExternalProject)
  cmake_host_system_information(RESULT korvid_cores QUERY NUMBER_OF_LOGICAL_CORES)
  set(KORVID_RELEASE_JOBS ${korvid_cores} CACHE STRING "Compile jobs of the Release korvid built beside the tests")
  set(korvid_release_dir ${CMAKE_BINARY_DIR}/release)
  # Linked by another linker than the tests' programs, so that every run
  # links the program with two: GNU ld beside mold or lld, lld beside GNU ld.
  # Each takes what another tolerates differently (a library linked whole
  # twice is fine for mold and a stop for the others).
  if(KORVID_LINKER STREQUAL "mold" OR KORVID_LINKER STREQUAL "lld")
    set(korvid_release_linker bfd)
  else()
    include(CheckLinkerFlag)
    check_linker_flag(CXX "-fuse-ld=lld" KORVID_HAS_LD_lld)
    if(KORVID_HAS_LD_lld)
      set(korvid_release_linker lld)
    else()
      set(korvid_release_linker ${KORVID_LINKER})
    endif()
  endif()
  ExternalProject_Add(korvid_release
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${korvid_release_dir}
    CMAKE_GENERATOR ${CMAKE_GENERATOR}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
               "-DCMAKE_C_FLAGS_RELEASE=-O2 -g1 -DNDEBUG"
               "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -g1 -DNDEBUG"
               -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER}
               -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
               -DKORVID_LINKER=${korvid_release_linker}
               -DKORVID_CCACHE=${KORVID_CCACHE}
               -DKORVID_BUILD_TESTS=OFF -DKORVID_BUILD_BENCH=OFF -DKORVID_BUILD_FUZZ=OFF
               -DKORVID_KEEP_RELOCS=ON
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${korvid_release_dir} --target korvid -j ${KORVID_RELEASE_JOBS}
    INSTALL_COMMAND ""
    # Its own build decides what changed.
    BUILD_ALWAYS ON
    USES_TERMINAL_BUILD ON)
  add_test(NAME ProgramSymbols.EveryFunctionHasACallerRelease
           COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/uncalled_functions.py ${korvid_release_dir}/src/app/korvid
                   ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_LIST_DIR}/uncalled_functions.txt)
endif()

# Every interface name of tools/apinames/names.txt names code in src/, or is
# listed with the reason it does not.
add_test(NAME InterfaceNames.AppearInSource
         COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/apinames/apinames.py check ${CMAKE_SOURCE_DIR}/src
                 ${CMAKE_SOURCE_DIR}/tools/apinames/names.txt
                 ${CMAKE_SOURCE_DIR}/tools/apinames/exceptions.txt)

# No fuzz target links a task library (a library defining an entry of the
# task table). The fuzz targets are defined after this folder: the test is
# registered when the whole tree is, from the link closure of each target.
function(korvid_fuzz_link_closure target out)
  get_property(libraries GLOBAL PROPERTY KORVID_LIBRARIES)
  set(seen)
  set(found)
  get_target_property(todo ${target} LINK_LIBRARIES)
  while(todo)
    list(POP_FRONT todo dep)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" dep "${dep}")
    if(NOT TARGET "${dep}" OR dep IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${dep})
    if(dep IN_LIST libraries)
      list(APPEND found ${dep})
    endif()
    get_target_property(imported ${dep} IMPORTED)
    get_target_property(next ${dep} INTERFACE_LINK_LIBRARIES)
    if(next AND NOT imported)
      list(APPEND todo ${next})
    endif()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(korvid_fuzz_links_test)
  get_property(targets GLOBAL PROPERTY KORVID_FUZZ_TARGETS)
  if(NOT targets)
    return()
  endif()
  set(lines "")
  foreach(target IN LISTS targets)
    korvid_fuzz_link_closure(${target} closure)
    list(JOIN closure " " closure)
    string(APPEND lines "${target} ${closure}\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz_links.txt "${lines}")
  get_property(libraries GLOBAL PROPERTY KORVID_LIBRARIES)
  set(files)
  foreach(lib IN LISTS libraries)
    list(APPEND files $<TARGET_FILE:${lib}>)
  endforeach()
  add_test(NAME FuzzTargets.LinkNoTaskLibrary
           COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/system/fuzz_links.py ${CMAKE_BINARY_DIR}/fuzz_links.txt
                   ${CMAKE_SOURCE_DIR}/src/core/runtime/lsvc.cpp ${files})
  set_tests_properties(FuzzTargets.LinkNoTaskLibrary PROPERTIES LABELS system)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL korvid_fuzz_links_test)
