// A pilot-book page of 12,000 characters in 2,000 tags, parsed, laid out and
// drawn into a 400-pixel pane, beside libxml2 parsing the same page into its
// own tree: the peer shows what the parser alone costs, the rest is ours.
#include "chartinfo/html/gp3_html.h"
#include "graphics/raster/gp_gl.h"

#include <benchmark/benchmark.h>
#include <libxml/HTMLparser.h>

#include <string>
#include <vector>

namespace {

HTML_PAGE_INFO s_page;
FONT s_font;
U16 s_palette[256];

// 1,000 lines of 12 characters, each with a line break: 2,000 entries.
std::string page() {
    std::string p;
    for (int i = 0; i < 1000; ++i)
        p += (i % 3 ? "Depth 4.5 m " : "<b>Rocky at 3 m</b>") + std::string("<br>");
    return p;
}

void setup() {
    static bool done = false;
    if (done) return;
    done = true;
    fnt_INIT_Zidideziv09x15(&s_font);
    gr_AddFont(&s_font, 2);
    gr_SetColorPalette(s_palette);
    htk_initToolKit(STANDARD_WRAP);
}

void BM_PageParseLayOutDraw(benchmark::State& state) {
    setup();
    const std::string p = page();
    std::vector<U32> pixels(400 * 369 / 2);
    GR_CONTEXT gc{};
    gr_InitGC(&gc, 400, 369, pixels.data());
    const PIXELDIM win{400, 369};
    const PIXELPOS top{0, 0};
    for (auto _ : state) {
        htk_initHtml_Page_Info(&s_page);
        ht_parseBytes(p.data(), static_cast<int>(p.size()), HT_MEDIA_HTML, &s_page.htcontext);
        htk_layoutPage(&win, &s_page);
        htk_drawPage(&s_page, &gc, &top, nullptr, FALSE);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["tags"] = s_page.htcontext.tag_list.last_tag;
    state.counters["chars"] = s_page.htcontext.text_data.current_pos;
}
BENCHMARK(BM_PageParseLayOutDraw)->Unit(benchmark::kMillisecond);

void BM_Libxml2TreeOfThePage(benchmark::State& state) {
    const std::string p = page();
    for (auto _ : state) {
        htmlDocPtr d = htmlReadMemory(p.data(), static_cast<int>(p.size()), nullptr, "ISO-8859-1",
                                      HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
        benchmark::DoNotOptimize(d);
        xmlFreeDoc(d);
    }
}
BENCHMARK(BM_Libxml2TreeOfThePage)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
