// The 16-bit hashes by which a unit and the link's shared storage tell the
// same waypoint or route: the store's hashes against Debian's crcmod over
// the record bytes written out here field by field (the store's CRC shifts
// each byte in at the low end, which leaves the remainder of the bytes
// themselves: the CRC-16/XMODEM of all but the last two bytes, those two
// added),
// and against the emulated gateway's (tools/gwsim) for the records the
// unit writes on the link. The link's route hash takes the slots of the
// route's waypoints in its own storage, as the unit's takes its own slots:
// the two agree when the shared waypoints sit in the same slots. The
// emulated gateway's waypoint record is the codec's too: its length, its
// fields where gw_put_waypoint puts them, and the single records' lengths.
#include "navstore/store/t_nav_store.h"
#include "support/need.h"
#include "support/paths.h"
#include "unitlink/regs/gateway_nav_records.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

bool have_crcmod() {
    return system("/usr/bin/python3 -c 'import crcmod, pymodbus' 2>/dev/null") == 0;
}

// Runs the oracle over `input` lines: "B HEXBYTES" gives the
// remainder of the bytes from crcmod's CRC-16/XMODEM, "W REGS..." gwsim's hash of a 15-register
// waypoint record, "R HEAD14... ; SLOTS..." gwsim's hash of a route; "L"
// gwsim's record length, each field's first register and length, and the
// written and read lengths of each single waypoint record by register;
// "F REGS..." the fields gwsim reads from a record (the name as its
// bytes); "M NAME X Y" the record gwsim makes for a waypoint it starts
// with.
std::vector<unsigned> oracle(const std::string& input) {
    static const char kProgram[] = R"(
import importlib.machinery, importlib.util, sys
import crcmod.predefined
xmodem = crcmod.predefined.mkCrcFun("xmodem")
loader = importlib.machinery.SourceFileLoader("gwsim", sys.argv[1])
spec = importlib.util.spec_from_loader("gwsim", loader)
gw = importlib.util.module_from_spec(spec)
loader.exec_module(gw)
for line in open(sys.argv[2]):
    kind, _, rest = line.strip().partition(" ")
    if kind == "B":
        b = bytes.fromhex(rest)
        print(xmodem(b[:-2]) ^ int.from_bytes(b[-2:], "big"))
    elif kind == "W":
        print(gw.waypoint_hash([int(v) for v in rest.split()]))
    elif kind == "R":
        head, _, slots = rest.partition(";")
        print(gw.route_hash([int(v) for v in head.split()], [int(v) for v in slots.split()]))
    elif kind == "L":
        print(gw.WAYPOINT_REGISTERS)
        for first, count in gw.WAYPOINT_FIELDS.values():
            print(first, count)
        for reg, (written, read, _, _, form) in sorted(gw.RECORDS.items()):
            if form != "word":
                print(reg, written, read)
    elif kind == "F":
        r = [int(v) for v in rest.split()]
        for field in gw.WAYPOINT_FIELDS:
            value = gw.waypoint_field(r, field)
            print(*(value if field == "name" else [value]))
    elif kind == "M":
        name, x, y = rest.split()
        print(*gw.make_record(name, int(x), int(y)))
)";
    char program[] = "/tmp/korvid-hash-oracle-XXXXXX";
    char data[] = "/tmp/korvid-hash-data-XXXXXX";
    const int pf = mkstemp(program), df = mkstemp(data);
    EXPECT_TRUE(pf >= 0 && df >= 0);
    EXPECT_EQ(write(pf, kProgram, sizeof kProgram - 1), static_cast<ssize_t>(sizeof kProgram - 1));
    EXPECT_EQ(write(df, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(pf);
    close(df);
    std::vector<unsigned> out;
    const std::string cmd =
        std::string("/usr/bin/python3 ") + program + " " + KORVID_GWSIM + " " + data;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        unsigned v;
        while (fscanf(p, "%u", &v) == 1)
            out.push_back(v);
        pclose(p);
    }
    unlink(program);
    unlink(data);
    return out;
}

void hex_le(std::string& s, U32 v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        char b[3];
        snprintf(b, sizeof b, "%02x", static_cast<unsigned>(v >> (8 * i) & 0xFF));
        s += b;
    }
}

void hex_be16(std::string& s, U16 v) {
    hex_le(s, static_cast<U32>((v & 0xFF) << 8 | v >> 8), 2);
}

std::string regs(const U16* r, int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += " " + std::to_string(r[i]);
    return s;
}

// The 28 bytes of a waypoint as the store keeps it, field by field.
std::string waypoint_bytes(const WAYPOINT& w, U8 status) {
    std::string s;
    hex_le(s, status, 1);
    hex_le(s, w.u8Icon, 1);
    hex_le(s, w.u16Depth, 2);
    hex_le(s, w.u32DateTime, 4);
    hex_le(s, static_cast<U32>(w.pt.x), 4);
    hex_le(s, static_cast<U32>(w.pt.y), 4);
    for (char c : std::string(w.sName, sizeof w.sName))
        hex_le(s, static_cast<U8>(c), 1);
    return s;
}

TEST(LinkHashes, AWaypointsHashIsTheCrcOfItsRecordOnBothSides) {
    KORVID_NEED(have_crcmod(), "python3-crcmod, python3-pymodbus");
    struct Case {
        const char* name;
        U8 status, icon;
        U16 depth;
        U32 date;
        S32 x, y;
    };
    const Case cases[] = {
        {"SYNA1", WP_KIND_WAYPOINT, 1, 0, 0x2C000000, 1000, 1000},
        {"", WP_KIND_WAYPOINT, 0, 0, 0, -5, -7},
        {"TWELVECHARSX", WP_KIND_MOB, 200, 65535, 0xFFFFFFFF, -1073741824, 123456789},
        // Locked and hidden: the unit's hash covers the flags, the link's
        // record does not carry them, so such a waypoint is never the
        // link's.
        {"LOCKED", static_cast<U8>(WP_KIND_WAYPOINT | 0x80), 5, 12, 77, 3, 4},
        {"HIDDEN", static_cast<U8>(WP_KIND_WAYPOINT | 0x40), 5, 12, 77, 3, 4},
    };
    std::string input;
    std::vector<unsigned> unit;
    for (const Case& c : cases) {
        WAYPOINT w{};
        w.u8Status = c.status;
        w.u8Icon = c.icon;
        w.u16Depth = c.depth;
        w.u32DateTime = c.date;
        w.pt = POINT{c.x, c.y};
        strncpy(w.sName, c.name, sizeof w.sName);
        U16 r[GW_WAYPOINT_REGISTERS];
        gw_put_waypoint(r, &w);
        input += "B " + waypoint_bytes(w, c.status) + "\n";
        input += "B " + waypoint_bytes(w, c.status & 0x3F) + "\n";
        input += "W" + regs(r, GW_WAYPOINT_REGISTERS) + "\n";
        unit.push_back(T_NAV_TWR_u16HashWaypoint(&w));
    }
    const std::vector<unsigned> got = oracle(input);
    ASSERT_EQ(got.size(), 3 * unit.size());
    for (size_t i = 0; i < unit.size(); ++i) {
        const unsigned crc = got[3 * i], plainCrc = got[3 * i + 1], link = got[3 * i + 2];
        EXPECT_EQ(unit[i], crc) << cases[i].name;
        EXPECT_EQ(link, plainCrc) << cases[i].name;
        EXPECT_EQ(link == unit[i], (cases[i].status & 0xC0) == 0) << cases[i].name;
    }
}

// The record as the emulated gateway stores, logs, hashes and makes it is
// the one the codec writes and reads.
TEST(LinkHashes, TheGatewaysWaypointRecordIsTheCodecs) {
    KORVID_NEED(have_crcmod(), "python3-crcmod, python3-pymodbus");
    WAYPOINT w{};
    w.u8Status = WP_KIND_MOB;
    w.u8Icon = 9;
    w.u16Depth = 0x1234;
    w.u32DateTime = 0x2C0A0B0C;
    w.pt = POINT{-123456789, 0x7FFFFFFF};
    memcpy(w.sName, "TWELVECHARSX", sizeof w.sName);
    U16 r[GW_WAYPOINT_REGISTERS];
    gw_put_waypoint(r, &w);
    const std::vector<unsigned> got =
        oracle("L\nF" + regs(r, GW_WAYPOINT_REGISTERS) + "\nM SYNA1 -5 70000\n");

    // The length, and the fields in the record's order, each after the one
    // before, filling it: status, icon, depth, date, x, y, name.
    const std::vector<unsigned> fields = {0, 1, 1, 1, 2, 1, 3, 2, 5, 2, 7, 2, 9, 6};
    // By register: written and read lengths of new, edited, deleted,
    // target, grid, travel and man-overboard waypoints.
    const std::vector<std::vector<unsigned>> records = {
        {369, GW_WAYPOINT_CHANGE_WRITE, GW_WAYPOINT_CHANGE_READ},
        {370, GW_WAYPOINT_EDIT_WRITE, GW_WAYPOINT_EDIT_READ},
        {371, GW_WAYPOINT_CHANGE_WRITE, GW_WAYPOINT_CHANGE_READ},
        {372, GW_WAYPOINT_REGISTERS, GW_WAYPOINT_REGISTERS},
        {373, GW_WAYPOINT_REGISTERS, GW_WAYPOINT_REGISTERS},
        {374, GW_WAYPOINT_REGISTERS, GW_WAYPOINT_REGISTERS},
        {375, GW_WAYPOINT_CHANGE_WRITE, GW_WAYPOINT_REGISTERS},
    };
    std::vector<unsigned> want = {GW_WAYPOINT_REGISTERS};
    want.insert(want.end(), fields.begin(), fields.end());
    for (const auto& row : records)
        want.insert(want.end(), row.begin(), row.end());
    // The fields gwsim reads from the codec's record.
    for (U32 v : {U32{w.u8Status}, U32{w.u8Icon}, U32{w.u16Depth}, w.u32DateTime,
                  static_cast<U32>(w.pt.x), static_cast<U32>(w.pt.y)})
        want.push_back(v);
    for (char c : w.sName)
        want.push_back(static_cast<U8>(c));
    ASSERT_GE(got.size(), want.size() + GW_WAYPOINT_REGISTERS) << "gwsim gave " << got.size();
    EXPECT_EQ(std::vector<unsigned>(got.begin(), got.begin() + static_cast<long>(want.size())),
              want);

    // The record gwsim starts its storage with reads as a shared, visible
    // waypoint of icon 1.
    ASSERT_EQ(got.size(), want.size() + GW_WAYPOINT_REGISTERS);
    U16 made[GW_WAYPOINT_REGISTERS];
    std::copy(got.end() - GW_WAYPOINT_REGISTERS, got.end(), made);
    WAYPOINT m;
    gw_get_waypoint(made, &m);
    EXPECT_EQ(m.u8Status, WP_KIND_WAYPOINT);
    EXPECT_EQ(m.u8Icon, 1);
    EXPECT_EQ(m.pt.x, -5);
    EXPECT_EQ(m.pt.y, 70000);
    EXPECT_EQ(std::string(m.sName, strnlen(m.sName, sizeof m.sName)), "SYNA1");
}

TEST(LinkHashes, ARoutesHashIsTheSameOnTheLinkForTheSameWaypointSlots) {
    KORVID_NEED(have_crcmod(), "python3-crcmod, python3-pymodbus");
    struct Case {
        const char* name;
        U32 flags;
        std::vector<U16> slots;
    };
    std::vector<U16> fifty;
    for (U16 i = 0; i < 50; ++i)
        fifty.push_back(static_cast<U16>(2949 - i));
    const Case cases[] = {
        {"R1", 0, {0, 1, 2}},
        {"EMPTY", 0, {}},
        {"TWENTY CHARACTERS 20", 0, fifty},
        // The flags do not enter the hash.
        {"LOCKED HIDDEN", RT_NOT_SHARED | RT_HIDE, {7, 3}},
    };
    std::string input;
    std::vector<unsigned> unit;
    for (const Case& c : cases) {
        ROUTE r{};
        r.u32Word = static_cast<U32>(c.slots.size()) | c.flags;
        r.u32DateTime = 0x2C000123;
        strncpy(r.sName, c.name, sizeof r.sName);
        std::copy(c.slots.begin(), c.slots.end(), r.anWaypoint);
        // The words high byte first: count, date, name, slots.
        std::string bytes;
        const U32 count = static_cast<U32>(c.slots.size());
        for (U16 w : {static_cast<U16>(count >> 16), static_cast<U16>(count),
                      static_cast<U16>(r.u32DateTime >> 16), static_cast<U16>(r.u32DateTime)})
            hex_be16(bytes, w);
        for (size_t j = 0; j < sizeof r.sName; j += 2)
            hex_be16(bytes, static_cast<U16>(static_cast<U8>(r.sName[j]) << 8 |
                                             static_cast<U8>(r.sName[j + 1])));
        for (U16 s : c.slots)
            hex_be16(bytes, s);
        U16 head[14];
        gw_put_route_head(head, &r);
        input += "B " + bytes + "\n";
        std::string slots;
        for (U16 s : c.slots)
            slots += " " + std::to_string(s);
        input += "R" + regs(head, 14) + " ;" + slots + "\n";
        unit.push_back(T_NAV_TWR_u16HashRoute(&r));
    }
    const std::vector<unsigned> got = oracle(input);
    ASSERT_EQ(got.size(), 2 * unit.size());
    for (size_t i = 0; i < unit.size(); ++i) {
        EXPECT_EQ(unit[i], got[2 * i]) << cases[i].name;
        EXPECT_EQ(unit[i], got[2 * i + 1]) << cases[i].name;
    }
}

} // namespace
