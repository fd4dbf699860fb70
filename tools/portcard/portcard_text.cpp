// The text description of a port-services card.
#include "portcard.h"

#include "nav/maths/nv_navig.h"

#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace portcard {

namespace {

const char kUsage[] =
    "usage: portcard [--card DIR] DESCRIPTION OUT-NAME\n"
    "  Writes the port-services card DESCRIPTION describes to OUT-NAME, or with\n"
    "  --card DIR to DIR/DIZEVUZO/CHARTS/OUT-NAME (a BP2 file's name, as NAME.BP2).\n"
    "\n"
    "The description has one statement a line; # starts a comment. Words are\n"
    "separated by blanks; \"double quotes\" keep blanks in one word. KEYs are\n"
    "names of our own that later lines refer to; codes are given in the order\n"
    "of the lines (the first group is group 1, the first site port code 1).\n"
    "\n"
    "  kind 3 [noheader]            BP2 file, with its data header unless noheader\n"
    "  kind 2 ADDRESS               a section of a vector chart file at ADDRESS\n"
    "  kind 1                       a stand-alone file with its own header\n"
    "  language CODE NAME           a language (1 English, 2 Italian ...), table order\n"
    "  token KEY TEXT...            a token: one text per language, in order\n"
    "  iconset MODE BYTES           a graphic mode whose icons have BYTES bytes\n"
    "  icon MODE CODE HEX           an icon of that mode\n"
    "  group KEY ICON TOKEN [PARENT]   a service group (PARENT: a group's KEY)\n"
    "  item KEY ICON TOKEN [GROUP]  a service item\n"
    "  table ID ITEM                the data of item ITEM lives in table ID (table 11)\n"
    "  common KEY HEX               common data of a key (table 12)\n"
    "  station tide|current KEY METHOD KIND REF HEX   a station record (13, 14)\n"
    "  file KEY NAME                an external file name (table 16)\n"
    "  desc ID                      a descriptive table (256 or more)\n"
    "  field ID TYPE KIND TOKEN [CHOICE-TOKEN...]   its next field descriptor\n"
    "  site KEY deg LAT LON|at X Y NAME [qual Q] [main SITE] [range K]\n"
    "       [iconoff DX DY]         a site; deg: degrees (through nv_DegrToMeter),\n"
    "                               at: map metres; Q the qualifier code (0 port,\n"
    "                               1 point of interest, 2 town, 17 tide station,\n"
    "                               25 current station ...)\n"
    "  service SITE ITEM            a plain service of a site\n"
    "  service SITE ITEM station KEY | file KEY | extra | desc ID\n"
    "                               a service with the site's data in a table\n"
    "  extra SITE S57 FILE:UID...   a group of the site's extra data (FILE a file KEY)\n"
    "  values SITE ID VALUE...      the site's values of a descriptive table, one a\n"
    "                               field: a choice number, a token KEY, a text, a\n"
    "                               number, or absent / na for the markers\n";

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i >= line.size() || line[i] == '#') break;
        std::string w;
        if (line[i] == '"') {
            const size_t end = line.find('"', i + 1);
            if (end == std::string::npos) throw std::runtime_error("an unclosed quote");
            w = line.substr(i + 1, end - i - 1);
            i = end + 1;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t')
                w += line[i++];
        }
        out.push_back(w);
    }
    return out;
}

long long number(const std::string& s) {
    char* end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, 0);
    if (s.empty() || *end != '\0') throw std::runtime_error("not a number: " + s);
    return v;
}

BYTES hex(const std::string& s) {
    if (s == "-") return {};
    if (s.size() % 2 != 0) throw std::runtime_error("odd hexadecimal: " + s);
    BYTES b;
    for (size_t i = 0; i < s.size(); i += 2)
        b.push_back(static_cast<uint8_t>(std::stoul(s.substr(i, 2), nullptr, 16)));
    return b;
}

struct KEYS {
    std::map<std::string, uint16_t> tokens, groups, items, sites, files, tides, currents;

    static uint16_t find(const std::map<std::string, uint16_t>& m, const std::string& k,
                         const char* what) {
        auto it = m.find(k);
        if (it == m.end()) throw std::runtime_error(std::string("no ") + what + " " + k);
        return it->second;
    }
};

class PARSER {
  public:
    CARD card;

    void line(const std::vector<std::string>& w) {
        const std::string& op = w[0];
        if (op == "kind") {
            need(w, 2);
            card.frame.kind = static_cast<int>(number(w[1]));
            if (card.frame.kind == 3)
                card.frame.data_header = !(w.size() > 2 && w[2] == "noheader");
            if (card.frame.kind == 2) card.frame.address = static_cast<uint32_t>(number(at(w, 2)));
        } else if (op == "language") {
            need(w, 3);
            card.languages.push_back(LANGUAGE{static_cast<uint16_t>(number(w[1])), w[2]});
        } else if (op == "token") {
            need(w, 3);
            keys.tokens[w[1]] = static_cast<uint16_t>(card.tokens.size() + 1);
            card.tokens.emplace_back(w.begin() + 2, w.end());
        } else if (op == "iconset") {
            need(w, 3);
            card.icon_sets.push_back(ICON_SET{
                static_cast<uint16_t>(number(w[1])), static_cast<uint16_t>(number(w[2])), {}});
        } else if (op == "icon") {
            need(w, 4);
            for (ICON_SET& s : card.icon_sets)
                if (s.mode == number(w[1]))
                    s.icons.push_back(ICON{static_cast<uint16_t>(number(w[2])), hex(w[3])});
        } else if (op == "group" || op == "item") {
            need(w, 4);
            std::vector<CATALOGUE_ENTRY>& list = op == "group" ? card.groups : card.items;
            const uint16_t parent = w.size() > 4 ? KEYS::find(keys.groups, w[4], "group") : 0;
            (op == "group" ? keys.groups : keys.items)[w[1]] =
                static_cast<uint16_t>(list.size() + 1);
            list.push_back(CATALOGUE_ENTRY{static_cast<uint16_t>(number(w[2])),
                                           KEYS::find(keys.tokens, w[3], "token"), parent});
        } else if (op == "table") {
            need(w, 3);
            card.item_tables.emplace_back(static_cast<uint32_t>(number(w[1])),
                                          KEYS::find(keys.items, w[2], "item"));
        } else if (op == "common") {
            need(w, 3);
            card.common.emplace_back(static_cast<uint16_t>(number(w[1])), hex(w[2]));
        } else if (op == "station") {
            need(w, 7);
            const bool tide = w[1] == "tide";
            std::vector<STATION>& list = tide ? card.tide_stations : card.current_stations;
            (tide ? keys.tides : keys.currents)[w[2]] = static_cast<uint16_t>(list.size());
            list.push_back(STATION{static_cast<uint16_t>(number(w[3])),
                                   static_cast<uint16_t>(number(w[4])),
                                   static_cast<uint32_t>(number(w[5])), hex(w[6])});
        } else if (op == "file") {
            need(w, 3);
            keys.files[w[1]] = static_cast<uint16_t>(card.files.size());
            card.files.push_back(w[2]);
        } else if (op == "desc") {
            need(w, 2);
            card.desc_tables.push_back(DESC_TABLE{static_cast<uint32_t>(number(w[1])), {}});
        } else if (op == "field") {
            need(w, 5);
            FIELD f{static_cast<uint8_t>(number(w[2])),
                    static_cast<uint8_t>(number(w[3])),
                    KEYS::find(keys.tokens, w[4], "token"),
                    {}};
            for (size_t i = 5; i < w.size(); ++i)
                f.choices.push_back(KEYS::find(keys.tokens, w[i], "token"));
            desc(static_cast<uint32_t>(number(w[1]))).fields.push_back(f);
        } else if (op == "site") {
            site(w);
        } else if (op == "service") {
            need(w, 3);
            SITE& s = site_of(w[1]);
            SERVICE v{KEYS::find(keys.items, w[2], "item"), 0, 0};
            const std::string link = w.size() > 3 ? w[3] : "";
            if (link == "station") {
                const std::string& k = at(w, 4);
                const bool tide = keys.tides.count(k) != 0;
                v.table = tide ? 13 : 14;
                v.index = KEYS::find(tide ? keys.tides : keys.currents, k, "station");
            } else if (link == "file") {
                v.table = 16;
                v.index = KEYS::find(keys.files, at(w, 4), "file");
            } else if (link == "extra") {
                v.table = 15;
            } else if (link == "desc") {
                v.table = static_cast<uint32_t>(number(at(w, 4)));
            } else if (!link.empty()) {
                throw std::runtime_error("no such service link: " + link);
            }
            s.services.push_back(v);
        } else if (op == "extra") {
            need(w, 3);
            EXTRA_GROUP g{static_cast<uint16_t>(number(w[2])), {}};
            for (size_t i = 3; i < w.size(); ++i) {
                const size_t colon = w[i].find(':');
                if (colon == std::string::npos) throw std::runtime_error("an entity is FILE:UID");
                g.entities.push_back(
                    ENTITY{static_cast<uint16_t>(
                               KEYS::find(keys.files, w[i].substr(0, colon), "file") + 1),
                           static_cast<uint32_t>(number(w[i].substr(colon + 1)))});
            }
            site_of(w[1]).extra.push_back(g);
        } else if (op == "values") {
            need(w, 3);
            values(w);
        } else {
            throw std::runtime_error("unknown statement " + op);
        }
    }

  private:
    KEYS keys;

    static void need(const std::vector<std::string>& w, size_t n) {
        if (w.size() < n) throw std::runtime_error("too few words for " + w[0]);
    }
    static const std::string& at(const std::vector<std::string>& w, size_t i) {
        if (i >= w.size()) throw std::runtime_error("too few words for " + w[0]);
        return w[i];
    }
    SITE& site_of(const std::string& key) {
        return card.sites[KEYS::find(keys.sites, key, "site") - 1];
    }
    DESC_TABLE& desc(uint32_t id) {
        for (DESC_TABLE& d : card.desc_tables)
            if (d.id == id) return d;
        throw std::runtime_error("no descriptive table " + std::to_string(id));
    }

    void site(const std::vector<std::string>& w) {
        need(w, 6);
        SITE s;
        if (w[2] == "deg") {
            const POSITION p{std::strtod(w[3].c_str(), nullptr),
                             std::strtod(w[4].c_str(), nullptr)};
            POINT m;
            if ((nv_DegrToMeter(&p, &m) & 0xF0000000u) == 0)
                throw std::runtime_error("a position out of range");
            s.x = m.x;
            s.y = m.y;
        } else if (w[2] == "at") {
            s.x = static_cast<int32_t>(number(w[3]));
            s.y = static_cast<int32_t>(number(w[4]));
        } else {
            throw std::runtime_error("a site is at deg LAT LON or at X Y");
        }
        s.name = w[5];
        for (size_t i = 6; i < w.size(); ++i) {
            const std::string& k = w[i];
            if (k == "qual")
                s.qualifier = static_cast<uint16_t>(number(at(w, ++i)));
            else if (k == "main")
                s.main = KEYS::find(keys.sites, at(w, ++i), "site");
            else if (k == "range")
                s.range = static_cast<uint16_t>(number(at(w, ++i)));
            else if (k == "iconoff") {
                s.icon_dx = static_cast<int16_t>(number(at(w, ++i)));
                s.icon_dy = static_cast<int16_t>(number(at(w, ++i)));
            } else
                throw std::runtime_error("unknown site word " + k);
        }
        keys.sites[w[1]] = static_cast<uint16_t>(card.sites.size() + 1);
        card.sites.push_back(s);
    }

    void values(const std::vector<std::string>& w) {
        const uint32_t id = static_cast<uint32_t>(number(w[2]));
        const DESC_TABLE& d = desc(id);
        VALUES v;
        size_t i = 3;
        for (const FIELD& f : d.fields) {
            const std::string& word = at(w, i++);
            const int base = f.type == 2 ? (f.kind & 0x9F) : f.kind;
            const bool absent = word == "absent", na = word == "na";
            const uint32_t wide =
                f.type == 2 && (base == 3 || base == 4) ? 0x7FFFFFFFu : 0xFFFFFFFFu;
            const uint32_t narrow = f.type == 2 && base == 3 ? 0x7FFFu : 0xFFFFu;
            if (base & 0x80) throw std::runtime_error("lists of values are not written");
            if (f.type == 0) {
                v.u8(static_cast<uint8_t>(number(word)));
            } else if (f.type == 1 && f.kind == 1) {
                v.u16(absent ? 0xFFFF : na ? 0xFFFE : KEYS::find(keys.tokens, word, "token"));
            } else if (f.type == 1) {
                v.text(word);
            } else if (base == 1 || base == 3 || (f.type == 4 && base == 1)) {
                v.u16(static_cast<uint16_t>(absent ? narrow : na ? narrow - 1 : number(word)));
            } else {
                v.u32(static_cast<uint32_t>(absent ? wide : na ? wide - 1 : number(word)));
            }
        }
        site_of(w[1]).values[id] = v.bytes();
    }
};

} // namespace

CARD parse_description(const std::string& text) {
    PARSER p;
    std::istringstream in(text);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        try {
            const std::vector<std::string> w = words(line);
            if (!w.empty()) p.line(w);
        } catch (const std::exception& e) {
            throw std::runtime_error("line " + std::to_string(n) + ": " + e.what());
        }
    }
    return p.card;
}

const char* usage() {
    return kUsage;
}

} // namespace portcard
