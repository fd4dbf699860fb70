// Names of the result codes, for tools and logs.
#include "vchart/Gp_error.h"

#include <array>

namespace {

struct NAMED_CODE {
    ERRORCODE code;
    const char* name;
};

#define NAMED(c)                                                                                   \
    NAMED_CODE {                                                                                   \
        c, #c                                                                                      \
    }
constexpr std::array kNames = {
    NAMED(GP_OK),
    NAMED(CH2_ERR_NO_MAP_DIRECTORY),
    NAMED(CH2_ERR_SEARCH_NOT_VALID),
    NAMED(CH2_ERR_LATITUDE_RANGE),
    NAMED(CH2_ERR_LONGITUDE_RANGE),
    NAMED(CH2_ERR_ZERO_DIVISOR),
    NAMED(CH2_ERR_ROUNDING_STEP),
    NAMED(CH2_ERR_NO_MAP),
    NAMED(CH2_ERR_NOT_MAP_HEADER),
    NAMED(CH2_ERR_NO_LAYER),
    NAMED(CH2_ERR_NOT_RELATION),
    NAMED(CH2_ERR_NO_LANGUAGE_DIRECTORY),
    NAMED(CH2_ERR_ATTRIBUTE_STORAGE),
    NAMED(CH2_ERR_ATTRIBUTE_CODE),
    NAMED(CH2_ERR_ATTRIBUTE_MISSING),
    NAMED(CH2_ERR_ATTRIBUTE_POSITION),
    NAMED(CH2_ERR_LANGUAGE_INDEX),
    NAMED(AP_ERR_PHOTO_SECTION),
    NAMED(AP_ERR_SECTION_SHORT),
    NAMED(CH2_WARN_SCALE_TOO_LARGE),
    NAMED(CH2_WARN_SCALE_NEGATIVE),
    NAMED(CH2_WARN_BUFFER_FULL),
    NAMED(CH2_WARN_OUTSIDE_MAP),
    NAMED(CH2_WARN_DIRECTORY_FULL),
    NAMED(CH2_WARN_NO_CHART),
    NAMED(CH2_WARN_ZERO_EXTENT),
    NAMED(CH2_WARN_END_OF_LAYERS),
    NAMED(CH2_WARN_END_OF_FEATURES),
    NAMED(CH2_WARN_LINE_CONTINUES),
    NAMED(CH2_WARN_UNKNOWN_LANGUAGE),
    NAMED(CH2_WARN_TEXT_NOT_FOUND),
    NAMED(CH2_WARN_TEXT_ID),
    NAMED(CH2_WARN_NO_ATTRIBUTES),
    NAMED(CH2_WARN_ATTRIBUTE_ABSENT),
    NAMED(CH2_WARN_END_OF_ATTRIBUTES),
    NAMED(CH2_WARN_VALUE_UNKNOWN),
    NAMED(CH2_WARN_VALUE_NOT_AVAILABLE),
    NAMED(CH2_WARN_NO_PORT_DIRECTORY),
    NAMED(CH2_WARN_END_OF_PORT_DIRECTORY),
    NAMED(CH2_WARN_TEXT_TABLE_FULL),
    NAMED(CH2_WARN_ID_NOT_FOUND),
    NAMED(AP_WARN_NO_PHOTO_CHART),
    NAMED(AP_WARN_NO_PHOTO_SECTION),
    NAMED(AP_WARN_MORE_PHOTOS),
    NAMED(AP_WARN_NO_PHOTOS),
};
#undef NAMED

} // namespace

const char* gp_error_name(ERRORCODE e) {
    for (const NAMED_CODE& n : kNames)
        if (n.code == e) return n.name;
    return nullptr;
}
