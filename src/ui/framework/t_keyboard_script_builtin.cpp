// The built-in store demonstration scripts, one per language. Only English
// has one; in the other languages, without a card script, the fixed view
// loop runs.
#include "core/runtime/datatypes.h"
#include "ui/framework/t_keyboard_pos_internal.h"

namespace {

const char kEnglish[] = R"(// The built-in store demonstration: the sonar views, the keys that
// change them, and a chapter the viewer may open with the right cursor key.
CHAPTER MAIN
EXITMESSAGEBOX
VIEW SONAR VIEW
BALLOON 190 230 430 3 "Sonar"
[BULLET] The bottom, fish and structure
[BULLET] under the boat, drawn as they pass
[BULLET] Depth and water temperature at a glance
ENDBALLOON
WAIT 7
MOREINFO FISH
BALLOON 190 230 430 3 "Fish Symbols"
Echoes strong enough to be fish are
marked where they were found.
ENDBALLOON
WAIT 7
ENDMOREINFO
NOBALLOON
KEY +
BALLOON 190 230 430 2 "Zoom"
[BULLET] ZOOM IN and ZOOM OUT bring
[HSPACE 13]the bottom closer or show more of it
ENDBALLOON
WAIT 6
KEY -
WAIT 1
VIEW SONAR ZOOM VIEW
BALLOON 190 230 430 3 "Sonar Zoom"
The full range beside an enlarged
part of it, so that fish close to the
bottom stand apart from it.
ENDBALLOON
WAIT 7
NOBALLOON
KEY MENU
BALLOON 190 120 430 2 "Menus"
Every setting is a key press away:
MENU opens the settings of each view.
ENDBALLOON
WAIT 5
KEY EXIT
NOBALLOON
VIEW SONAR VIEW
WAIT 3
ENDCHAPTER

CHAPTER FISH
// The line after a chapter's name is passed over when it is offered.
WAIT 0
VIEW SONAR VIEW
BALLOON 190 230 430 4 "Fish Symbols"
[BULLET] Small, medium and large symbols
[BULLET] follow the strength of the echo
[VSPACE 4]Turn them off in the sonar menu to
see the raw arches instead.
ENDBALLOON
WAIT 8
NOBALLOON
ENDCHAPTER
)";

// One row per language and a spare.
const char* const kScripts[NUMBER_OF_LANGUAGES + 1] = {kEnglish};

} // namespace

const char* pos_builtin_script(int language) {
    if (language < 0 || language >= NUMBER_OF_LANGUAGES) return nullptr;
    return kScripts[language];
}
