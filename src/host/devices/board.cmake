# The device emulations of the host board.
target_sources(korvid_host PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/host_dev.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_fb.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_png.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_sonar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_pwheel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_buzzer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_keypad.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_serial.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_control.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_presenter.cpp
)
find_package(ZLIB REQUIRED)
target_link_libraries(korvid_host PRIVATE ZLIB::ZLIB)
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(KORVID_SDL2 QUIET IMPORTED_TARGET sdl2)
endif()
if(KORVID_SDL2_FOUND)
  target_compile_definitions(korvid_host PRIVATE KORVID_HAVE_SDL2)
  target_link_libraries(korvid_host PRIVATE PkgConfig::KORVID_SDL2)
endif()
target_sources(korvid_host PRIVATE ${CMAKE_CURRENT_LIST_DIR}/host_cards.cpp)
