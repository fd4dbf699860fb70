// The page builder: the tag lists of small pages, one for each group of the
// builder's element, text, entity and comment rules, against reviewed
// goldens that show the page and libxml2's own parse of it (xmllint --html)
// beside the list; the limits of the tag list and the buffers; the page
// file reader; and page addresses against Python's urljoin.
#include "html_test_support.h"

#include "chartinfo/html/ht_sax.h"
#include "chartinfo/html/ht_uri.h"
#include "host/base/host_board.h"

#include "support/command.h"
#include "support/golden.h"
#include "support/need.h"
#include "support/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

const fs::path kPages = fs::path(HTML_TEST_DIR) / "pages";
const fs::path kTags = fs::path(HTML_TEST_DIR) / "tags";

std::string read_file(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

const HT_CONTEXT& parse(const std::string& page, HT_MEDIA media = HT_MEDIA_HTML) {
    HTML_PAGE_INFO& p = htmltest::fresh_page();
    ht_parseBytes(page.data(), static_cast<int>(page.size()), media, &p.htcontext);
    return p.htcontext;
}

// The golden: the page, what libxml2 makes of it, and our tag list.
std::string golden_text(const fs::path& page) {
    const std::string xmllint =
        support::command_output("xmllint --html --encode ISO-8859-1 " +
                                support::shell_quote(page.string()) + " 2>/dev/null")
            .value_or("(xmllint did not run)\n");
    return "# page\n" + read_file(page) + "# xmllint --html\n" + xmllint + "# tags\n" +
           htmltest::tag_list(parse(read_file(page)));
}

class HtmlModel : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { htmltest::start_toolkit(); }
};

TEST_F(HtmlModel, TagListsOfTheBuildersRulesMatchTheirGoldens) {
    KORVID_NEED(support::have_program("xmllint"), "xmllint (libxml2-utils)");
    const bool regenerate = support::regenerating_goldens();
    int pages = 0;
    for (const auto& entry : fs::directory_iterator(kPages)) {
        ++pages;
        const std::string name = entry.path().stem().string();
        const fs::path golden = kTags / (name + ".txt");
        const std::string actual = golden_text(entry.path());
        if (regenerate) {
            fs::create_directories(kTags);
            std::ofstream(golden, std::ios::binary) << actual;
            ADD_FAILURE() << "wrote " << golden << ": look at it before committing";
            continue;
        }
        EXPECT_EQ(read_file(golden), actual) << name;
    }
    EXPECT_GT(pages, 0);
}

// Runs must not depend on where the page's blocks are cut.
TEST_F(HtmlModel, TheTagListDoesNotDependOnHowThePageIsCut) {
    const std::string page =
        read_file(kPages / "entities.html") + read_file(kPages / "anchors.html") +
        read_file(kPages / "breaks.html") + read_file(kPages / "comments.html");
    struct Recorder {
        std::string log;
    };
    const HT_CALLBACKS cb = {
        [](void* u, int e, const BOOL* pr, const char* const* v) {
            auto* r = static_cast<Recorder*>(u);
            r->log += "<" + std::to_string(e);
            for (int i = 0; i < HT_MAX_ATTRIBUTES; ++i)
                if (pr[i]) r->log += " " + std::to_string(i) + "=" + (v[i] ? v[i] : "null");
            r->log += ">";
        },
        [](void* u, int e) { static_cast<Recorder*>(u)->log += "</" + std::to_string(e) + ">"; },
        [](void* u, const char* t, int n) {
            static_cast<Recorder*>(u)->log += "T[" + std::string(t, n) + "]";
        },
        [](void* u, const char* t, int n) {
            static_cast<Recorder*>(u)->log += "E[" + std::string(t, n) + "]";
        },
        [](void* u, const char* t, int n) {
            static_cast<Recorder*>(u)->log += "C[" + std::string(t, n) + "]";
        },
    };
    auto record = [&](size_t step) {
        Recorder r;
        HT_SAX_PARSER* sp = ht_sax_new(&cb, &r);
        for (size_t at = 0; at < page.size(); at += step)
            ht_sax_push(sp, page.data() + at, static_cast<int>(std::min(step, page.size() - at)),
                        FALSE);
        ht_sax_push(sp, "", 0, TRUE);
        ht_sax_free(sp);
        return r.log;
    };
    const std::string whole = record(page.size());
    EXPECT_NE(std::string::npos, whole.find("E[foo]"));
    for (size_t cut : {1, 2, 3, 7, 64, 512})
        EXPECT_EQ(whole, record(cut)) << "cut " << cut;
}

TEST_F(HtmlModel, TheBuildersEdgeCasesHold) {
    struct Case {
        const char* page;
        const char* tags; // kinds and levels, "|" between entries
    } const cases[] = {
        // A P at the very start: two line breaks; after two BRs: none.
        {"<p>x", "BR|BR|TEXT3"},
        {"a<br><br><p>x", "TEXT3|BR|BR|TEXT3"},
        // FONT SIZE 9 is level 6, a SIZE that is no number keeps the level,
        // the end restores the level before it.
        {"<font size=9>a</font>b<font size=x>c</font>d", "TEXT6|TEXT3|TEXT3|TEXT3"},
        // An H1 word: break, level 6, break, then level 3.
        {"<h1>w</h1>x", "BR|TEXT6|BR|TEXT3"},
        // A FONT end with no FONT pushed takes the page's own entry; an H2
        // end then finds an empty stack and the level is 3.
        {"<font size=5>a</font></font><h2>b</h2>c", "TEXT5|BR|TEXT5|BR|TEXT3"},
        // BR gives one break; the parser swallows a written </br>, so no
        // break and no markup come between b and c.
        {"a<br>b</br>c", "TEXT3|BR|TEXT3"},
    };
    for (const Case& k : cases) {
        const HT_CONTEXT& c = parse(k.page);
        std::string got;
        for (int i = 0; i < c.tag_list.last_tag; ++i) {
            const DISPLAY_FORMAT w = c.tag_list.tag_data[i].tag_num;
            if (!got.empty()) got += "|";
            got +=
                ht_isLineBreak(w) ? std::string("BR") : "TEXT" + std::to_string(ht_getFontLevel(w));
        }
        EXPECT_EQ(k.tags, got) << k.page;
    }
}

TEST_F(HtmlModel, LimitsStopCleanly) {
    // The tag list stops at 2000 entries; the rest of the page is dropped.
    std::string many;
    for (int i = 0; i < 1500; ++i)
        many += "w<br>";
    const HT_CONTEXT& c = parse(many);
    EXPECT_EQ(HT_MAX_TAGS, c.tag_list.last_tag);
    EXPECT_EQ(1000, c.dropped_tags);

    // Past 12000 characters of text the entries remain, null with their
    // lengths.
    const std::string run(5000, 'x');
    const HT_CONTEXT& t = parse(run + "<br>" + run + "<br>" + run);
    ASSERT_EQ(5, t.tag_list.last_tag);
    EXPECT_NE(nullptr, t.tag_list.tag_data[2].tag_value.text_data.value);
    EXPECT_EQ(nullptr, t.tag_list.tag_data[4].tag_value.text_data.value);
    EXPECT_EQ(5000, t.tag_list.tag_data[4].tag_value.text_data.len);
    EXPECT_LE(t.text_data.current_pos, HT_TEXT_SIZE - 1);

    // Attribute values are cut at 256 characters; past the attribute buffer
    // they are null with their length, and a comment that does not fit is
    // dropped.
    std::string links;
    for (int i = 0; i < 14; ++i)
        links += "<a href=\"" + std::string(300, 'a' + i) + "\">l</a>";
    const HT_CONTEXT& a = parse(links + "<!--" + std::string(200, 'c') + "-->");
    int null_links = 0, comments = 0;
    for (int i = 0; i < a.tag_list.last_tag; ++i) {
        const HT_TAGDATA& e = a.tag_list.tag_data[i];
        if (e.tag_num == HT_WORD_COMMENT) ++comments;
        if (!(e.tag_num & HT_FMT_NOT_DISPLAYABLE) || !(e.tag_num & HT_FMT_HYPERLINK)) continue;
        EXPECT_EQ(256, e.tag_value.attrib_data.attrib_values[0].len);
        null_links += e.tag_value.attrib_data.attrib_values[0].value == nullptr;
    }
    EXPECT_EQ(3, null_links); // 11 x 256 fit below 2999
    EXPECT_EQ(0, comments);

    // A page address over 255 characters is refused.
    HTML_PAGE_INFO& p = htmltest::fresh_page();
    EXPECT_EQ(0, ht_parseFile(("file:///mnt/mmc0/" + std::string(240, 'a') + ".pbp").c_str(),
                              &p.htcontext));
    EXPECT_EQ(0, p.htcontext.tag_list.last_tag);
}

TEST_F(HtmlModel, PageFilesAreReadBlockByBlockUpToTheirEnd) {
    // The pages as the unit names them, and where the host keeps them.
    const fs::path dir = fs::path("/tmp") / ("korvid-pb-" + std::to_string(getpid()));
    const fs::path host = host_map_path(dir.string());
    fs::create_directories(host);
    std::ofstream(host / "empty.pbp").flush();
    std::ofstream(host / "block.pbp") << std::string(511, 'x') << "\n";
    std::ofstream(host / "page.txt") << "plain\ttext <b>as is</b>";
    std::ofstream(host / "page.dat") << "<b>never parsed</b>";
    std::ofstream(host / "page.pbp") << "<b>parsed</b>";

    HT_FILE f;
    EXPECT_EQ(-1, pb_fileopen((dir / "missing.pbp").c_str(), &f));
    EXPECT_EQ(nullptr, f.fileid);
    EXPECT_EQ(0u, f.start + f.end + f.offset);

    ASSERT_EQ(0, pb_fileopen((dir / "block.pbp").c_str(), &f));
    char buf[HT_BLOCK_SIZE];
    U32 n = HT_BLOCK_SIZE;
    EXPECT_EQ(1u, pb_readblock(buf, &n, &f)); // the whole file, and its end
    EXPECT_EQ(HT_BLOCK_SIZE, n);
    n = HT_BLOCK_SIZE;
    EXPECT_EQ(1u, pb_readblock(buf, &n, &f));
    EXPECT_EQ(0u, n);
    f.offset = 0;
    EXPECT_EQ(0x78787878u, pb_readlong(&f));
    EXPECT_EQ(4u, f.offset);
    EXPECT_EQ('x', pb_readbyte(&f));
    EXPECT_EQ(0, pb_fileclose(&f));

    struct Case {
        const char* file;
        const char* tags;
    } const cases[] = {
        {"empty.pbp", ""},
        {"page.pbp", "   0 A0000003 TEXT    \"parsed\"\n"},
        {"page.txt", "   0 80000003 TEXT    \"plain text <b>as is</b>\"\n"},
        {"page.dat", ""},
        {"missing.pbp", ""},
    };
    for (const Case& k : cases) {
        HTML_PAGE_INFO& p = htmltest::fresh_page();
        EXPECT_EQ(1, ht_parseFile(("file://" + (dir / k.file).string()).c_str(), &p.htcontext));
        EXPECT_EQ(k.tags, htmltest::tag_list(p.htcontext)) << k.file;
    }
    fs::remove_all(host);
}

TEST_F(HtmlModel, AddressesResolveAsUrljoinDoes) {
    const char* base = "file:///mnt/mmc0/dizevuzo/charts/pb/sub/12.pbp";
    const char* links[] = {
        "13.pbp",        "./11.pbp",        "../index.pbp",           "./index.pbp",
        "../../x/1.pbp", "/mnt/mmc1/a.pbp", "file:///mnt/mmc0/b.pbp", "a%20b.pbp",
        "q.pbp?x=1",     "sub2/../c.pbp"};
    std::string args;
    for (const char* l : links)
        args += " " + support::shell_quote(l);
    const std::string joined =
        support::command_output(
            "python3 -c 'import sys, urllib.parse\n"
            "for l in sys.argv[2:]: print(urllib.parse.urljoin(sys.argv[1], l))' " +
            support::shell_quote(base) + args)
            .value_or("(python3 did not run)");
    std::istringstream want(joined);
    for (const char* l : links) {
        std::string line;
        std::getline(want, line);
        EXPECT_EQ(line, HTParse(l, base)) << l;
    }
    struct Local {
        const char* url;
        const char* base;
        const char* local;
    } const locals[] = {
        {"../index.pbp", base, "/mnt/mmc0/dizevuzo/charts/pb/index.pbp"},
        {"a%20b.pbp", base, "/mnt/mmc0/dizevuzo/charts/pb/sub/a b.pbp"},
        {"file:///mnt/mmc1/x.pbp", nullptr, "/mnt/mmc1/x.pbp"},
        {"FILE:///mnt/mmc1/x.pbp", nullptr, "/mnt/mmc1/x.pbp"},
        {"http://host/x.pbp", nullptr, ""},
        {"file://host/x.pbp", nullptr, ""},
        {"x.pbp", nullptr, ""},
    };
    for (const Local& k : locals)
        EXPECT_EQ(k.local, HTWWWToLocal(k.url, k.base)) << k.url;
    EXPECT_EQ("file:///mnt/mmc0/a%20b.pbp", HTLocalToWWW("/mnt/mmc0/a b.pbp", "file"));
    EXPECT_TRUE(HTURL_isAbsolute("file:///x"));
    EXPECT_FALSE(HTURL_isAbsolute("./7.pbp"));
}

} // namespace
