// Where a test or benchmark finds the files of the checkout and of the
// build folder. Their absolute paths are compiled into support/paths.cpp
// alone: a program's definitions name its files relative to the two roots
// (korvid_test_path_definitions, cmake/korvid.cmake), so that the compiler
// cache, shared by the checkouts of a machine, serves its objects to a
// checkout at another path.
#pragma once

namespace support {

// The absolute path of `relative` in the checkout, or the checkout itself
// for "". The text stays for the rest of the program (a static object or a
// thread may keep it); any thread may call it, also while static objects
// are made.
const char* source_path(const char* relative);
// The same in the build folder.
const char* build_path(const char* relative);

} // namespace support
