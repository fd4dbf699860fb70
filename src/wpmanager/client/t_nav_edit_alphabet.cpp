// The alphabet stepping of the name editors: UP and DOWN move a name's
// character through the characters of the language's alphabet, round from
// the last to the first.
#include "wpmanager/client/t_nav_edit_panel.h"

#include "lang/dialogs.h"

#include <cstring>

namespace {

const char* alphabet(U32 nLang) {
    return lang::Alphabet[nLang < NUMBER_OF_LANGUAGES ? nLang : 0];
}

// Where the character stands in the alphabet, or -1 (the terminator is
// never one of its characters).
int place(const char* letters, char cThis) {
    if (cThis == '\0') return -1;
    const char* at = std::strchr(letters, cThis);
    return at == nullptr ? -1 : static_cast<int>(at - letters);
}

} // namespace

char T_NAV_cNextCharInAlphabet(U32 nLang, char cThis) {
    const char* letters = alphabet(nLang);
    const int n = static_cast<int>(std::strlen(letters));
    if (n == 0) return letters[0];
    const int at = place(letters, cThis);
    return at < 0 || at + 1 >= n ? letters[0] : letters[at + 1];
}

char T_NAV_cPrevCharInAlphabet(U32 nLang, char cThis) {
    const char* letters = alphabet(nLang);
    const int n = static_cast<int>(std::strlen(letters));
    if (n == 0) return letters[0];
    const int at = place(letters, cThis);
    return at <= 0 ? letters[n - 1] : letters[at - 1];
}
