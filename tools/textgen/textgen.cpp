// textgen: builds the user-interface text tables from assets/texts.
//
//   textgen TEXTS_TSV OUT_DIR GROUP...
//
// The table is UTF-8, tab-separated: a header row naming the 22 language
// columns, then one row per text: its identifier and the texts in language
// order. An empty cell repeats the English text. Each text is converted to
// the one-byte character set of its language's fonts; a character that set
// lacks is an error. Escapes: \n, \t, \\ and \xHH for a raw byte.
//
// A line "#group NAME" puts the rows below it into group NAME, which must
// be one of the GROUPs. Writes OUT_DIR/lang.cpp (every text, in namespace
// lang) and OUT_DIR/lang/NAME.h per group (its declarations); a header whose
// content is unchanged is not written again, so its users are not rebuilt.
#include "graphics/g_charset.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kLanguages = 22;
static_assert(kLanguages == G_LANGUAGE_COUNT);
const char* const kColumns[kLanguages] = {
    "English", "Danish",    "Dutch",    "Finnish",    "French",     "German",  "Greek", "Hungarian",
    "Italian", "Norwegian", "Polish",   "Portuguese", "Spanish",    "Swedish", "Czech", "Croatian",
    "Russian", "Bulgarian", "Estonian", "Latvian",    "Lithuanian", "Turkish"};

int errors = 0;
void error(const std::string& where, const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", where.c_str(), what.c_str());
    ++errors;
}

std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : line) {
        if (c == '\t') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

bool valid_identifier(const std::string& s) {
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

// UTF-8 text with escapes -> bytes of the character set.
std::string convert(const std::string& in, int set, const std::string& where) {
    std::string out;
    for (size_t i = 0; i < in.size();) {
        unsigned char c = static_cast<unsigned char>(in[i]);
        if (c == '\\' && i + 1 < in.size()) {
            const char e = in[i + 1];
            if (e == 'n')
                out += '\n', i += 2;
            else if (e == 't')
                out += '\t', i += 2;
            else if (e == '\\')
                out += '\\', i += 2;
            else if (e == 'x' && i + 3 < in.size()) {
                out += static_cast<char>(std::stoi(in.substr(i + 2, 2), nullptr, 16));
                i += 4;
            } else {
                error(where, "unknown escape");
                i += 2;
            }
            continue;
        }
        char32_t u;
        int len;
        if (c < 0x80)
            u = c, len = 1;
        else if ((c & 0xE0) == 0xC0)
            u = c & 0x1F, len = 2;
        else if ((c & 0xF0) == 0xE0)
            u = c & 0x0F, len = 3;
        else if ((c & 0xF8) == 0xF0)
            u = c & 0x07, len = 4;
        else {
            error(where, "not UTF-8");
            return out;
        }
        if (i + len > in.size()) {
            error(where, "truncated UTF-8");
            return out;
        }
        for (int k = 1; k < len; ++k)
            u = (u << 6) | (static_cast<unsigned char>(in[i + k]) & 0x3F);
        i += len;
        const int b = g_charset_byte(set, u);
        if (b <= 0) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "character U+%04X is not in character set %d",
                          static_cast<unsigned>(u), set);
            error(where, buf);
            continue;
        }
        out += static_cast<char>(b);
    }
    return out;
}

std::string c_literal(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        }
    }
    return out + "\"";
}

// Writes text to path unless the file already holds exactly that.
bool write_if_changed(const std::string& path, const std::string& text) {
    {
        std::ifstream old(path, std::ios::binary);
        if (old) {
            std::ostringstream held;
            held << old.rdbuf();
            if (held.str() == text) return true;
        }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out.flush());
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: textgen TEXTS_TSV OUT_DIR GROUP...\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "textgen: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string out_dir = argv[2];
    // Declarations of each group, in table order.
    std::map<std::string, std::ostringstream> groups;
    for (int g = 3; g < argc; ++g)
        groups[argv[g]];
    std::string line;
    int n = 0;
    bool header = false;
    std::string group;
    std::set<std::string> names;
    std::ostringstream cpp;
    cpp << "// Generated by tools/textgen from assets/texts; do not edit.\n";
    for (const auto& [name, decl] : groups)
        cpp << "#include \"lang/" << name << ".h\"\n";
    cpp << "\nnamespace lang {\n\n";
    while (std::getline(in, line)) {
        ++n;
        const std::string where = std::string(argv[1]) + ":" + std::to_string(n);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("#group ", 0) == 0) {
            group = line.substr(7);
            if (groups.count(group) == 0) error(where, "group " + group + " is not in the list");
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        auto cells = split(line);
        if (!header) {
            header = true;
            if (cells.size() != kLanguages + 1) {
                error(where, "the header names the identifier column and 22 languages");
                break;
            }
            for (int l = 0; l < kLanguages; ++l)
                if (cells[l + 1] != kColumns[l])
                    error(where, "column " + std::to_string(l + 2) + " must be " + kColumns[l]);
            continue;
        }
        if (cells.size() > kLanguages + 1) {
            error(where, "more than 22 texts");
            continue;
        }
        cells.resize(kLanguages + 1);
        const std::string& name = cells[0];
        if (!valid_identifier(name)) {
            error(where, "'" + name + "' is not an identifier");
            continue;
        }
        if (!names.insert(name).second) error(where, name + " is defined twice");
        auto g = groups.find(group);
        if (g == groups.end()) {
            if (group.empty()) error(where, name + " comes before any #group line");
            continue;
        }
        g->second << "extern const char* const " << name << "[22];\n";
        cpp << "const char* const " << name << "[22] = {\n";
        for (int l = 0; l < kLanguages; ++l) {
            const std::string& text = cells[l + 1].empty() ? cells[1] : cells[l + 1];
            cpp << "    "
                << c_literal(convert(text, g_aLanguageCharset[l], where + " (" + kColumns[l] + ")"))
                << ",\n";
        }
        cpp << "};\n";
    }
    if (!header) error(argv[1], "no header row");
    if (errors) return 1;
    cpp << "\n} // namespace lang\n";
    std::error_code ec;
    std::filesystem::create_directories(out_dir + "/lang", ec);
    // lang.cpp is the command's output, written every time so that the build
    // sees it newer than the table.
    std::ofstream(out_dir + "/lang.cpp", std::ios::binary | std::ios::trunc) << cpp.str();
    bool ok = std::filesystem::exists(out_dir + "/lang.cpp");
    for (const auto& [name, decl] : groups) {
        const std::string h =
            "// Generated by tools/textgen from assets/texts; do not edit.\n"
            "// The user-interface texts of group " +
            name +
            ": one entry per language, indexed by\n"
            "// LANGUAGE, in the one-byte character set of that language's fonts.\n"
            "#pragma once\n\nnamespace lang {\n\n" +
            decl.str() + "\n} // namespace lang\n";
        ok = write_if_changed(out_dir + "/lang/" + name + ".h", h) && ok;
    }
    if (!ok) {
        std::fprintf(stderr, "textgen: cannot write into %s\n", out_dir.c_str());
        return 1;
    }
    return 0;
}
