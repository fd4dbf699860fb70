# Build-time generation of the graphics assets from their sources:
#  - bitmap fonts and the built-in TrueType face from Debian's DejaVu faces,
#  - icons from the text sources in assets/icons,
#  - the user-interface text tables (lang/GROUP.h) from assets/texts.
# The generated sources are compiled into korvid_graphics; their headers
# ("graphics/g_fontdata.h", "graphics/icons.h", "lang/GROUP.h") are found through
# the generated include folder.

set(KORVID_FONT_DIR /usr/share/fonts/truetype/dejavu CACHE PATH "Folder of the DejaVu faces")
set(gen ${CMAKE_CURRENT_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${gen}/graphics)

# The generators run in the checkout and are given their sources by paths
# relative to it, which they name in the comments of what they write: with
# the checkout's own path there, the shared compiler cache missed these
# sources in every fresh clone.
set(font_list assets/fonts/fonts.txt)
add_custom_command(
  OUTPUT ${gen}/graphics/g_fontdata.cpp ${gen}/graphics/g_fontdata.h
  COMMAND fontgen bitmap ${font_list} ${KORVID_FONT_DIR} ${gen}/graphics/g_fontdata.cpp
          ${gen}/graphics/g_fontdata.h
  DEPENDS fontgen ${CMAKE_SOURCE_DIR}/${font_list}
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  COMMENT "Rendering the bitmap fonts"
  VERBATIM)

add_custom_command(
  OUTPUT ${gen}/graphics/g_truetype_face.cpp
  COMMAND fontgen face ${KORVID_FONT_DIR}/DejaVuSans.ttf ${gen}/graphics/g_truetype_face.cpp
  DEPENDS fontgen
  COMMENT "Building the built-in TrueType face"
  VERBATIM)

file(GLOB icon_sources RELATIVE ${CMAKE_SOURCE_DIR} CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/assets/icons/*.icons)
list(SORT icon_sources)
list(TRANSFORM icon_sources PREPEND ${CMAKE_SOURCE_DIR}/ OUTPUT_VARIABLE icon_files)
add_custom_command(
  OUTPUT ${gen}/graphics/icons.cpp ${gen}/graphics/icons.h
  COMMAND icongen ${gen}/graphics/icons.cpp ${gen}/graphics/icons.h ${icon_sources}
  DEPENDS icongen ${icon_files}
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  COMMENT "Converting the icons"
  VERBATIM)

# The text groups: a "#group NAME" line of the table puts the rows below it
# into NAME, whose users include "lang/NAME.h". The headers are byproducts
# that textgen rewrites only when their content changes, so a new text
# rebuilds only the users of its group.
set(KORVID_TEXT_GROUPS accessory ais autopilot chart dialogs gps menus n2k nav navstore network radar readouts review
    sonar startup system units unitlink views weather wpmanager)
# The text test reads the list and the headers.
set_property(GLOBAL PROPERTY KORVID_TEXT_GROUPS ${KORVID_TEXT_GROUPS})
set_property(GLOBAL PROPERTY KORVID_TEXT_HEADERS ${gen})
set(text_table ${CMAKE_SOURCE_DIR}/assets/texts/texts.tsv)
set(text_headers)
foreach(group ${KORVID_TEXT_GROUPS})
  list(APPEND text_headers ${gen}/lang/${group}.h)
endforeach()
add_custom_command(
  OUTPUT ${gen}/lang.cpp
  BYPRODUCTS ${text_headers}
  COMMAND textgen ${text_table} ${gen} ${KORVID_TEXT_GROUPS}
  DEPENDS textgen ${text_table}
  COMMENT "Building the text tables"
  VERBATIM)

target_sources(korvid_graphics PRIVATE
  ${gen}/graphics/g_fontdata.cpp
  ${gen}/graphics/g_truetype_face.cpp
  ${gen}/graphics/icons.cpp
  ${gen}/lang.cpp)
target_include_directories(korvid_graphics PUBLIC ${gen})
