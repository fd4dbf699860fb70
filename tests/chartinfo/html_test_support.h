// What the page toolkit's tests share: a page record in static storage, the
// raster font the toolkit measures with, and the tag list as text.
#pragma once

#include "chartinfo/html/gp3_html.h"

#include <string>

namespace htmltest {

// A page record, emptied for a new page (one per program: it is large).
HTML_PAGE_INFO& fresh_page();
// The same record as it stands.
HTML_PAGE_INFO& the_page();
// The built-in fonts registered and the toolkit started with STANDARD_WRAP.
void start_toolkit();
// One line per entry: index, format word, kind, then its text or values
// ("\xNN" for bytes outside printable ASCII).
std::string tag_list(const HT_CONTEXT& c);
// A value as the tag list shows it.
std::string quoted(const char* text, int len);
// Parses a page held in memory into the fresh page's model and lays it out
// in a window of the given size.
ERRORCODE lay_out(const std::string& html, int width = 400, int height = 369);

} // namespace htmltest
