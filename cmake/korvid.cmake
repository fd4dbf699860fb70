# Shared helpers for the subsystem CMakeLists files.

set(KORVID_WARNINGS -Wall -Wextra)

# korvid_library(NAME SOURCES...): the static library of one subsystem (or
# sub-library), with src/ on the include path so headers are included as
# "core/runtime/l_task.h".
function(korvid_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  # Each function in a section of its own, so that the program keeps a
  # relocation for every reference between two functions (even static ones
  # of one file), from which tests/system/uncalled_functions.py finds the
  # functions nothing calls.
  target_compile_options(${name} PRIVATE ${KORVID_WARNINGS} -ffunction-sections)
  target_link_libraries(${name} PUBLIC Threads::Threads)
  # The library graph test reads every library.
  set_property(GLOBAL APPEND PROPERTY KORVID_LIBRARIES ${name})
endfunction()

# korvid_firmware_image(VAR NAME HEADER SYMBOL SIZE_CONSTANT SIZE SEED): a
# bus unit's firmware stand-in, written as a source at build time by
# tools/fwimage (which the bus unit emulations load to check a download);
# VAR receives the source's path. HEADER declares SYMBOL and SIZE_CONSTANT.
function(korvid_firmware_image var name header symbol size_constant size seed)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/generated)
  file(MAKE_DIRECTORY ${dir})
  set(out ${dir}/${name}.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/fwimage/fwimage ${out} ${header} ${symbol}
            ${size_constant} ${size} ${seed}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/fwimage/fwimage
    COMMENT "Writing the firmware image ${name}"
    VERBATIM)
  set(${var} ${out} PARENT_SCOPE)
endfunction()

# korvid_test(NAME SOURCES... LIBS libs...): one GoogleTest program per
# subsystem. It links the test support library, whose main resets the
# kernel before every test, so the tests of a program run in one process as
# well as alone. CTest runs it suite by suite (cmake/korvid_suites.cmake):
# one process per suite, since a program's start and end under the
# sanitizers cost more than most tests. EACH_TEST, or KORVID_TEST_EACH set
# in the folder (the whole-unit tests, each of which starts its own units
# and is retried alone), registers it test by test: for tests that need a
# process of their own.
#
# KORVID_TEST_CODE_FLAGS are added to the compile options of the test code
# alone: the test programs' own sources, and in bench/ and tools/ the
# benchmarks' and the fixture tools' (scripts/test gives -O0: they then
# compile in a fraction of the time, while the code under test keeps the
# build's flags).
set(KORVID_TEST_CODE_FLAGS "" CACHE STRING "Extra compile options for the test, benchmark and tool programs' own sources")
# Eight a batch: cold, the test programs' own sources then take about 60 %
# less compile time than one unit a file, as much as sixteen saves, while a
# changed file recompiles a batch of about 12 s instead of a file of 5 s
# (sixteen: 20 s).
set(KORVID_TEST_UNITY_BATCH 8 CACHE STRING "Test sources compiled together in one unit (0: all of a program, -1: none)")
# The sources of a test program compile in batches of
# KORVID_TEST_UNITY_BATCH, each batch as one unit that includes them:
# GoogleTest's headers are parsed and its templates instantiated once a
# batch instead of once a file. A test source's helpers therefore share
# their unit with the other files of its batch: where two files would clash,
# a file's helpers and tests live in a namespace named after the file. A
# source that cannot share a unit is marked SKIP_UNITY_BUILD_INCLUSION, with
# the reason beside it.
# FILTER, when given, is the gtest filter of the tests CTest lists (the rest
# can be listed by a second discovery with other properties); test by test
# only. PROPERTIES are the CTest properties of each test (or suite; a TIMEOUT
# there is one test's, and a suite may take it once per test).
function(korvid_test name)
  cmake_parse_arguments(KT "EACH_TEST" "FILTER" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${KT_SOURCES})
  cmake_language(EVAL CODE "cmake_language(DEFER CALL korvid_test_check_paths [[${name}]])")
  if(KORVID_TEST_UNITY_BATCH GREATER_EQUAL 0)
    # At the end of the folder: its CMakeLists may add sources or mark one
    # after this call. (A deferred call reads its arguments when it runs,
    # so the name is written into it now.)
    cmake_language(EVAL CODE "cmake_language(DEFER CALL korvid_test_batches [[${name}]])")
    # Every batched source is an included file of its batch: GCC would take
    # a fixture in an anonymous namespace for one declared in a header.
    target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  target_compile_options(${name} PRIVATE ${KORVID_WARNINGS} ${KORVID_TEST_CODE_FLAGS})
  target_link_libraries(${name} PRIVATE ${KT_LIBS} korvid_test_support GTest::gtest GTest::gmock)
  if(KORVID_TEST_EACH OR KT_EACH_TEST)
    if(KT_FILTER)
      gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "${KT_FILTER}" PROPERTIES ${KT_PROPERTIES})
    else()
      gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${KT_PROPERTIES})
    endif()
    return()
  endif()
  if(KT_FILTER)
    message(FATAL_ERROR "korvid_test(${name}): FILTER needs KORVID_TEST_EACH")
  endif()
  # The properties as set_tests_properties arguments, each quoted, the
  # timeout apart (scripts/test gives every test 600 s).
  set(timeout 600)
  set(properties "")
  set(expect_timeout FALSE)
  foreach(p IN LISTS KT_PROPERTIES)
    if(expect_timeout)
      set(timeout ${p})
      set(expect_timeout FALSE)
    elseif(p STREQUAL "TIMEOUT")
      set(expect_timeout TRUE)
    else()
      string(APPEND properties " [==[${p}]==]")
    endif()
  endforeach()
  set(dir ${CMAKE_CURRENT_BINARY_DIR})
  set(ctest_file ${dir}/${name}_suites.cmake)
  set(properties_file ${dir}/${name}_suite_properties.txt)
  file(WRITE ${properties_file} "${properties}")
  add_custom_command(
    TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D PROGRAM=$<TARGET_FILE:${name}> -D WORKING_DIR=${dir}
            -D CTEST_FILE=${ctest_file} -D PROPERTIES_FILE=${properties_file}
            -D TEST_TIMEOUT=${timeout} -P ${KORVID_SUITES_SCRIPT}
    BYPRODUCTS ${ctest_file}
    VERBATIM)
  # A change of the script links the program again, which runs it again.
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${KORVID_SUITES_SCRIPT})
  # Before the program is built, CTest finds no file and lists nothing.
  file(WRITE ${dir}/${name}_suites_include.cmake
       "if(EXISTS \"${ctest_file}\")\n  include(\"${ctest_file}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${dir}/${name}_suites_include.cmake)
endfunction()
set(KORVID_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/korvid_suites.cmake)

# The batches of a test program's sources (korvid_test). CMake's own unity
# build would do the same, but its batch files include the sources by their
# absolute paths, so the compiler cache, which is shared by the checkouts of
# a machine, missed every batch in a checkout at another path (a CI run's
# fresh clone). These include them relative to the batch file, which lies at
# the same place under every checkout's build folder.
function(korvid_test_batches name)
  get_target_property(sources ${name} SOURCES)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${name}_batches)
  set(batch "")
  set(count 0)
  set(batches "")
  # The batch so far as the next file, written only when it differs, so
  # that a new configure rebuilds nothing.
  macro(write_batch)
    list(LENGTH batches index)
    file(CONFIGURE OUTPUT ${dir}/batch_${index}.cpp CONTENT "${batch}")
    list(APPEND batches ${dir}/batch_${index}.cpp)
    set(batch "")
    set(count 0)
  endmacro()
  foreach(source IN LISTS sources)
    get_source_file_property(skip ${source} SKIP_UNITY_BUILD_INCLUSION)
    if(NOT source MATCHES "\\.cpp$" OR skip)
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE path)
    file(RELATIVE_PATH path ${dir} ${path})
    string(APPEND batch "#include \"${path}\"\n")
    set_source_files_properties(${source} PROPERTIES HEADER_FILE_ONLY ON)
    math(EXPR count "${count} + 1")
    if(count EQUAL KORVID_TEST_UNITY_BATCH)
      write_batch()
    endif()
  endforeach()
  if(count GREATER 0)
    write_batch()
  endif()
  target_sources(${name} PRIVATE ${batches})
endfunction()

# korvid_test_path_definitions(TARGET NAME PATH...): definitions of the
# test or benchmark program TARGET, each NAME the absolute PATH of a file or
# folder of the checkout or the build folder, as a const char* made at run
# time (support/paths.h) from the path relative to its root. The compiler
# cache, shared by the checkouts of a machine, serves an object to a
# checkout at another path (a CI run's fresh clone) only when neither its
# command nor its text holds the checkout's path: with the absolute path in
# a definition, every source of the program missed it. A PATH with a
# generator expression ($<TARGET_FILE:...>) is a file the build makes. The
# value is no string literal: a use site joins it to text at run time
# (std::string(NAME) + " ...").
function(korvid_test_path_definitions target)
  set(pairs ${ARGN})
  set(definitions "")
  while(pairs)
    list(POP_FRONT pairs name path)
    if(NOT path)
      message(FATAL_ERROR "korvid_test_path_definitions(${target}): ${name} has no path")
    endif()
    string(GENEX_STRIP "${path}" plain)
    cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${path}" NORMALIZE in_build)
    cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${path}" NORMALIZE in_source)
    if(NOT plain STREQUAL path)
      set(call "build_path(\"$<PATH:RELATIVE_PATH,${path},${CMAKE_BINARY_DIR}>\")")
    elseif(in_build)
      # First: the build folder may lie in the checkout.
      file(RELATIVE_PATH relative ${CMAKE_BINARY_DIR} ${path})
      set(call "build_path(\"${relative}\")")
    elseif(in_source)
      file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${path})
      set(call "source_path(\"${relative}\")")
    else()
      message(FATAL_ERROR "korvid_test_path_definitions(${target}): ${name} (${path}) is in neither "
                          "the checkout nor the build folder: a plain definition serves")
    endif()
    list(APPEND definitions "${name}=support::${call}")
  endwhile()
  target_compile_definitions(${target} PRIVATE ${definitions})
  target_link_libraries(${target} PRIVATE korvid_test_paths)
endfunction()

# Run at the end of a test program's folder (korvid_test): a definition
# that holds a path of the checkout or the build folder, not given through
# korvid_test_path_definitions, stops the configuration: every source of
# the program would miss the compiler cache in another checkout.
function(korvid_test_check_paths name)
  get_target_property(definitions ${name} COMPILE_DEFINITIONS)
  if(NOT definitions)
    return()
  endif()
  foreach(definition IN LISTS definitions)
    string(REGEX REPLACE "\\$<PATH:RELATIVE_PATH,.*>" "" rest "${definition}")
    string(FIND "${rest}" "${CMAKE_SOURCE_DIR}" in_source)
    string(FIND "${rest}" "${CMAKE_BINARY_DIR}" in_build)
    if(in_source GREATER_EQUAL 0 OR in_build GREATER_EQUAL 0 OR rest MATCHES "\\$<TARGET_FILE")
      message(FATAL_ERROR "${name}: the definition ${definition} holds a path of the checkout or "
                          "the build: give it with korvid_test_path_definitions")
    endif()
  endforeach()
endfunction()

# korvid_tool(NAME SOURCES... LIBS libs...): a command-line tool of tools/.
function(korvid_tool name)
  cmake_parse_arguments(KT "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${KT_SOURCES})
  target_compile_options(${name} PRIVATE ${KORVID_WARNINGS})
  target_link_libraries(${name} PRIVATE ${KT_LIBS})
endfunction()

# korvid_fuzz(NAME SOURCES... LIBS libs... CORPUS dir RUNS n [TIMEOUT s]): a
# fuzz target. In the libFuzzer build (clang, KORVID_BUILD_FUZZ; scripts/fuzz)
# it is a libFuzzer program, and CTest runs it for a fixed number of inputs
# from the committed seed corpus. In the sanitizer build of the tests it is a
# plain program with the replay main of fuzz/support, and CTest runs every
# input of the corpus through it once, so CI builds the tree only once. In
# both, one input running longer than TIMEOUT seconds (30 by default: a
# generous bound for the sanitizer build on a slow machine) fails the test:
# the corpora keep the slow inputs fuzzing found, whose work must stay
# bounded by their size.
function(korvid_fuzz name)
  cmake_parse_arguments(KF "" "CORPUS;RUNS;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT KF_RUNS)
    set(KF_RUNS 20000)
  endif()
  if(NOT KF_TIMEOUT)
    set(KF_TIMEOUT 30)
  endif()
  if(KORVID_BUILD_FUZZ)
    add_executable(${name} ${KF_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
    add_test(NAME ${name}
             COMMAND sh -c "rm -rf '${work}' && mkdir -p '${work}' && $<TARGET_FILE:${name}> -runs=${KF_RUNS} -seed=1 -max_len=65536 -timeout=${KF_TIMEOUT} '${work}' '${KF_CORPUS}'")
  else()
    # The replay main is the same for every target: compiled once (with
    # <filesystem> under the sanitizers it costs more than most targets).
    if(NOT TARGET korvid_fuzz_replay_main)
      add_library(korvid_fuzz_replay_main OBJECT ${CMAKE_SOURCE_DIR}/fuzz/support/replay_main.cpp)
    endif()
    add_executable(${name} ${KF_SOURCES} $<TARGET_OBJECTS:korvid_fuzz_replay_main>)
    add_test(NAME ${name} COMMAND ${name} -timeout=${KF_TIMEOUT} ${KF_CORPUS})
  endif()
  target_link_libraries(${name} PRIVATE ${KF_LIBS})
  add_dependencies(korvid_fuzzers ${name})
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 900)
  # Where scripts/fuzz finds the seeds of a campaign.
  set_property(GLOBAL APPEND PROPERTY KORVID_FUZZ_CORPORA "${name}=${KF_CORPUS}")
  # The structure test that keeps task libraries out of fuzz targets reads
  # every target's links.
  set_property(GLOBAL APPEND PROPERTY KORVID_FUZZ_TARGETS ${name})
endfunction()

# The fuzz targets register their CTest runs from fuzz/; ctest run in the
# build directory sees them only when the top-level directory enables
# testing, which it otherwise does only with the GoogleTest programs.
if(KORVID_BUILD_FUZZ)
  enable_testing()
endif()

# korvid_link_order(VAR LIB...): the libraries of korvid_library that LIB...
# link, directly or through others, and LIB... themselves, each before every
# library it links. A program that names them in this order gets each one
# once on its link line: CMake appends a library again after a dependent
# named later than it, and a library linked whole that stands twice defines
# everything twice (a linker that tolerates it hides that; lld and GNU ld do
# not).
function(korvid_link_order var)
  get_property(known GLOBAL PROPERTY KORVID_LIBRARIES)
  set_property(GLOBAL PROPERTY korvid_link_order_list "")
  foreach(lib IN LISTS ARGN)
    _korvid_link_order_visit(${lib} "${known}")
  endforeach()
  get_property(order GLOBAL PROPERTY korvid_link_order_list)
  list(REVERSE order)
  set(${var} ${order} PARENT_SCOPE)
endfunction()

function(_korvid_link_order_visit lib known)
  get_property(seen GLOBAL PROPERTY korvid_link_order_seen_${lib} SET)
  if(seen)
    return()
  endif()
  set_property(GLOBAL PROPERTY korvid_link_order_seen_${lib} 1)
  get_target_property(deps ${lib} LINK_LIBRARIES)
  if(deps)
    foreach(dep IN LISTS deps)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" dep "${dep}")
      if(dep IN_LIST known)
        _korvid_link_order_visit(${dep} "${known}")
      endif()
    endforeach()
  endif()
  # After everything it links: reversed, the list names it before them.
  set_property(GLOBAL APPEND PROPERTY korvid_link_order_list ${lib})
endfunction()
