// The folder maker the card task hands the store at start-up.
#include "navstore/t_nav_data.h"
#include "navstore/t_nav_store_internal.h"

namespace {
char* (*s_pfMakeFolder)(const char* const*, const U32*) = nullptr;
} // namespace

void T_NAV_DATA_vSetCardFolderMaker(char* (*pfMake)(const char* const* ppcFolders,
                                                    const U32* pu32Sizes)) {
    s_pfMakeFolder = pfMake;
}

char* nav_make_card_folder(const char* const* ppcFolders) {
    return s_pfMakeFolder ? s_pfMakeFolder(ppcFolders, nullptr) : nullptr;
}
