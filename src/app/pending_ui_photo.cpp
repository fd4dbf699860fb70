// The loading of a saved picture for another view, which the card review
// brings: until then no bitmap is taken and the caller does not wait.
#include "ui/t_view.h"

BOOLEAN T_VIEW_bRequestSnapshotImage(BITMAP**, const char*, SEMA) {
    return FALSE;
}
