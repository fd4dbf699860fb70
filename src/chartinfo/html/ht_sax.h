// The HTML tokeniser of the page builder: libxml2's HTML push parser behind
// the element, text, entity and comment call-backs the builder takes.
//
// Pages are ISO 8859-1. The parser is told so whatever the page says, and
// every string handed on is in the raster font's 8-bit codes again ('?' for a
// character beyond them). What the call-backs see does not depend on how the
// page is cut into blocks:
// - characters are merged into one run until the next markup;
// - an entity the parser does not know comes to unparsedEntity by name (its
//   ';' is not text); a known one arrives as text;
// - ends the page never wrote are dropped for empty elements (BR, IMG ...)
//   and for P, and so is a P start the parser made up; other made-up ends
//   (an inline element closed by a mis-nested end tag) pass, so no style
//   stays on to the end of the page;
// - a comment comes to unparsedBeginElement as "!--" text "--".
// Only the elements of HT_ELEMENT reach the element call-backs.
//
// Parser and call-backs run in the caller's thread; no kernel service is
// used, so the adaptor runs in tests and fuzz targets alone.
#pragma once

#include "core/runtime/types.h"

// Element numbers of the builder's tables.
enum HT_ELEMENT : int {
    HTML_A = 0,
    HTML_B,
    HTML_BIG,
    HTML_BODY,
    HTML_BR,
    HTML_CENTER,
    HTML_FONT,
    HTML_H1,
    HTML_H2,
    HTML_H3,
    HTML_H4,
    HTML_H5,
    HTML_H6,
    HTML_HEAD,
    HTML_HTML,
    HTML_I,
    HTML_IMG,
    HTML_P,
    HTML_PRE,
    HTML_SMALL,
    HTML_STRIKE,
    HTML_TITLE,
    HTML_U,
    HTML_ELEMENT_COUNT
};

// Attribute numbers: the index into `present` and `value` of beginElement.
// An element's attributes are numbered in alphabetical order, so the values
// of an IMG keep the order of these numbers.
enum : int {
    HTML_A_HREF = 5,
    HTML_A_NAME = 8,
    HTML_FONT_SIZE = 6,
    HTML_IMG_ALIGN = 0,
    HTML_IMG_ALT = 1,
    HTML_IMG_HEIGHT = 5,
    HTML_IMG_SRC = 11,
    HTML_IMG_WIDTH = 16,
    HTML_P_ALIGN = 0,
};
constexpr int HT_MAX_ATTRIBUTES = 17;

typedef struct {
    // present[i] tells whether attribute i was written; value[i] is its text
    // (terminated), or null for an attribute written without a value.
    void (*beginElement)(void* user, int element, const BOOL* present, const char* const* value);
    void (*endElement)(void* user, int element);
    void (*addText)(void* user, const char* text, int len);
    void (*unparsedEntity)(void* user, const char* name, int len);
    void (*unparsedBeginElement)(void* user, const char* markup, int len);
} HT_CALLBACKS;

typedef struct ht_sax_parser HT_SAX_PARSER;

// A parser that calls cb with user; null when libxml2 cannot make one.
HT_SAX_PARSER* ht_sax_new(const HT_CALLBACKS* cb, void* user);
// Feeds the next bytes of the page (any cut); finish TRUE on the last call
// (len may be 0) delivers what is still held.
void ht_sax_push(HT_SAX_PARSER* p, const char* bytes, int len, BOOL finish);
void ht_sax_free(HT_SAX_PARSER* p);

// The element number of a tag name (any case), -1 for one not in the table.
int ht_sax_element(const char* name);
