// The text of "profile.txt": a profile record written as the unit writes
// it, and read back from a card.
#include "platform/profile_text/mmc_profile_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

const char* const MMC_PROFILE_IDS[12] = {"SEDB", "SEDU", "SEIB", "SEIU", "SENB", "SENU",
                                         "SETB", "SMDL", "SIMT", "WVER", "RVER", "TVER"};

void mmc_profile_copy_field(char* pcOut, size_t size, const char* pcText, size_t n) {
    if (n >= size) n = size - 1;
    memcpy(pcOut, pcText, n);
    pcOut[n] = 0;
}

int T_MMC_nFormatProfile(const MMC_PROFILE_DATA* p, char* out, int size) {
    const VERSION_INFO& v = p->sVersionInfo;
    auto s = [](const char* f, size_t n) { return std::string(f, strnlen(f, n)); };
    std::string t;
    char line[128];
    snprintf(line, sizeof line, "Profile:Ver.%1d.%03d%s", p->numVerNumX1000 / 1000,
             p->numVerNumX1000 % 1000, "\r\n");
    t += line;
    snprintf(line, sizeof line, "Ver.%s%sDat.%s%sRev.%s%sSpd.%s%s", s(v.version, 20).c_str(), ";",
             s(v.date, 20).c_str(), ";", s(v.rev, 10).c_str(), ";", s(v.speed, 10).c_str(), "\r\n");
    t += line;
    for (int i = 0; i < 12; ++i) {
        snprintf(line, sizeof line, "%s%s0x%08x%s", MMC_PROFILE_IDS[i], ";", p->u32IdVals[i],
                 "\r\n");
        t += line;
    }
    for (int i = 0; i < 4; ++i) {
        snprintf(line, sizeof line, "P%1d%s%s%s", i + 1, ";",
                 s(p->PersonalizationData[i], 21).c_str(), "\r\n");
        t += line;
    }
    if (static_cast<int>(t.size()) >= size) return -1;
    memcpy(out, t.c_str(), t.size() + 1);
    return static_cast<int>(t.size());
}

BOOLEAN T_MMC_bParseProfile(const char* text, int len, MMC_PROFILE_DATA* p) {
    if (!text || !p || len <= 0) return FALSE;
    memset(p, 0, sizeof *p);
    std::string all(text, static_cast<size_t>(len));
    size_t pos = 0;
    int lineNo = 0, ids = 0, texts = 0;
    while (texts < 4) {
        size_t end = all.find("\r\n", pos);
        if (end == std::string::npos) return FALSE;
        std::string line = all.substr(pos, end - pos);
        pos = end + 2;
        if (line.empty()) return FALSE;
        ++lineNo;
        if (lineNo == 1) {
            size_t dot = line.find('.');
            if (dot == std::string::npos) return FALSE;
            p->numVerNumX1000 = static_cast<int>(std::lround(atof(line.c_str() + dot + 1) * 1000));
        } else if (lineNo == 2) {
            size_t at = 0;
            while (at < line.size()) {
                size_t semi = line.find(';', at);
                std::string part =
                    line.substr(at, semi == std::string::npos ? std::string::npos : semi - at);
                size_t dot = part.find('.');
                if (dot != std::string::npos) {
                    std::string k = part.substr(0, dot), val = part.substr(dot + 1);
                    VERSION_INFO& v = p->sVersionInfo;
                    if (k == "Ver")
                        mmc_profile_copy_field(v.version, sizeof v.version, val.c_str(),
                                               val.size());
                    if (k == "Dat")
                        mmc_profile_copy_field(v.date, sizeof v.date, val.c_str(), val.size());
                    if (k == "Rev")
                        mmc_profile_copy_field(v.rev, sizeof v.rev, val.c_str(), val.size());
                    if (k == "Spd")
                        mmc_profile_copy_field(v.speed, sizeof v.speed, val.c_str(), val.size());
                }
                if (semi == std::string::npos) break;
                at = semi + 1;
            }
        } else if (ids < 12) {
            if (line.size() < 5 || line[4] != ';') return FALSE;
            for (int i = 0; i < 12; ++i) {
                if (line.compare(0, 4, MMC_PROFILE_IDS[i]) == 0) {
                    p->u32IdVals[i] = static_cast<U32>(strtoul(line.c_str() + 5, nullptr, 16));
                    ++ids;
                    break;
                }
            }
        } else {
            if (line.size() < 3 || line[0] != 'P' || line[2] != ';') return FALSE;
            int n = line[1] - '0';
            if (n != texts + 1) return FALSE;
            mmc_profile_copy_field(p->PersonalizationData[n - 1], 21, line.c_str() + 3,
                                   line.size() - 3);
            ++texts;
        }
    }
    return TRUE;
}
