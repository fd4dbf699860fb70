// The format stack of the page builder: the font levels of the FONT and
// heading elements still open.
#include "chartinfo/html/gp3_html.h"

#include <cstring>

void ht_initFormatStack(FORMAT_STACK* s) {
    if (!s) return;
    std::memset(s, 0, sizeof *s);
    // The page's own level, pushed by nobody; a FONT end finds it.
    s->stack[0] = 3;
    s->top = 1;
}

int ht_formatStackPUSH(FORMAT_STACK* s, U32 level, BOOL heading) {
    if (!s || s->top >= HT_FORMAT_STACK_SIZE || s->top < 0) return 0;
    s->stack[s->top++] = (level & 0xFFu) | (heading ? HT_STACK_HEADING : 0u);
    return 1;
}

int ht_formatStackPOP(FORMAT_STACK* s, BOOL heading, U32* level) {
    if (!s || s->top <= 0) {
        if (level) *level = 3;
        return 0;
    }
    if (level) *level = s->stack[s->top - 1] & 0xFFu;
    const U32 kind = heading ? HT_STACK_HEADING : 0u;
    for (int i = s->top - 1; i >= 0; --i) {
        if ((s->stack[i] & HT_STACK_HEADING) != kind) continue;
        std::memmove(&s->stack[i], &s->stack[i + 1],
                     sizeof s->stack[0] * static_cast<size_t>(s->top - 1 - i));
        --s->top;
        break;
    }
    return 1;
}

U32 ht_formatStackPEEK(const FORMAT_STACK* s) {
    if (!s || s->top <= 0) return 3;
    return s->stack[s->top - 1] & 0xFFu;
}
