// Memory cards: the card driver and service task against card folders of
// the host board, the buffered card files, screenshots, sonar recordings
// (read from files laid out here byte by byte), the update offer, the
// profile file and the flash-store procedures.
#include "platform_test.h"
#include "support/child.h"

#include "support/mail.h"
#include "support/recording.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/ls_fs.h"
#include "core/runtime/lsvc.h"
#include "host/base/host_board.h"
#include "platform/services/dd_sd.h"
#include "platform/services/t_mmc.h"
#include "platform/services/t_mmc_internal.h"
#include "platform/services/t_mmc_profile.h"
#include "platform/services/t_mmc_record.h"
#include "platform/services/t_mmc_snapshot.h"
#include "platform/services/t_mmc_update.h"
#include "platform/services/u_mmc.h"
#include "platform/services/u_movinand.h"
#include "ui/client/u_keyboard.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace fs = std::filesystem;

namespace test_cards {

using ptest::eventually;

std::string card(int slot) {
    return ptest::root() + "/cards/" + std::to_string(slot);
}

void write_bytes(const std::string& path, const std::vector<U8>& b) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

std::vector<U8> read_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<U8>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

bool card_ready(int slot) {
    BOOLEAN v = FALSE;
    return H_DATABASE_bFetchBoolean(slot ? FCID("CSD1") : FCID("CSD0"), &v, nullptr, nullptr) && v;
}

// Starts the driver and the card task with the given card folders in place.
void start_cards() {
    DD_SD_vInit();
    ptest::start_task_once(MMCTASK, T_MMC_vMain);
}

template <typename M> M* new_mail(CMD_ID cmd) {
    auto* m = static_cast<M*>(H_MEMORY_pvCalloc(1, sizeof(M)));
    reinterpret_cast<GENERIC_MESSAGE*>(m)->Cmd = cmd;
    return m;
}

void send(void* m) {
    L_MBOX_Send(M_MMC, &static_cast<GENERIC_MESSAGE*>(m)->msghdr, MSG_PRIORITY_NORMAL, 0);
}

// ---- Driver and card task ------------------------------------------------

TEST(CardTask, InsertedCardIsPublishedAndGetsTheProfile) {
    start_cards();
    ASSERT_TRUE(eventually([] { return db_task_mailbox(FCID("TMMC")) == M_MMC; }));
    EXPECT_FALSE(card_ready(1));
    fs::create_directories(card(1));
    ASSERT_TRUE(eventually([] { return card_ready(1); }, 20000));
    EXPECT_TRUE(T_MMC_bIsCardWriteable(1));
    EXPECT_FALSE(T_MMC_bIsCardWriteable(-1));
    EXPECT_EQ(DD_SD_eReadCardType(1), SD_CARD_PRESENT);
    const std::string profile = ptest::read_file(card(1) + "/profile.txt");
    EXPECT_EQ(profile.rfind("Profile:Ver.1.000\r\n", 0), 0u) << profile;
    EXPECT_NE(profile.find("SMDL;0x"), std::string::npos);
    EXPECT_NE(profile.find("P4;\r\n"), std::string::npos);
    // Removing the card clears the flag again.
    fs::remove_all(card(1));
    ASSERT_TRUE(eventually([] { return !card_ready(1); }, 20000));
    EXPECT_TRUE(eventually([] { return DD_SD_eReadCardType(1) == NO_CARD_PRESENT; }));
}

// A card swapped for another before the card task looks (the driver wakes
// it two seconds after a card goes) went all the same: the other card is
// set up and gets its profile.
TEST(CardTask, ACardSwappedQuicklyForAnotherIsSetUp) {
    start_cards();
    ASSERT_TRUE(eventually([] { return db_task_mailbox(FCID("TMMC")) == M_MMC; }));
    fs::create_directories(card(1));
    ASSERT_TRUE(eventually([] { return card_ready(1); }, 20000));
    ASSERT_TRUE(fs::exists(card(1) + "/profile.txt"));
    fs::remove_all(card(1));
    // Once the board has taken the card out (its device node is gone),
    // another goes in at once.
    ASSERT_TRUE(eventually([] { return !fs::exists(ptest::root() + "/dev/mmcblk2"); }));
    fs::create_directories(card(1));
    EXPECT_TRUE(eventually([] { return fs::exists(card(1) + "/profile.txt"); }, 20000));
    EXPECT_TRUE(eventually([] { return card_ready(1); }));
    fs::remove_all(card(1));
    ASSERT_TRUE(eventually([] { return !card_ready(1); }, 20000));
}

TEST(CardTask, LockedCardMountsReadOnlyAndIsNeverWritten) {
    fs::create_directories(card(0));
    write_bytes(card(0) + ".locked", {});
    start_cards();
    ASSERT_TRUE(eventually([] { return card_ready(0); }, 20000));
    EXPECT_FALSE(DD_SD_bIsHardwareWriteEnabled(0));
    EXPECT_FALSE(T_MMC_bIsCardWriteable(0));
    EXPECT_FALSE(fs::exists(card(0) + "/profile.txt"));
    static const char* const folders[] = {"SNAPSHOT", nullptr};
    EXPECT_EQ(T_MMC_pcDeviceMakeDirectory(folders, nullptr), nullptr);
}

TEST(CardTask, ZididezivCardIsNeverWritten) {
    fs::create_directories(card(0) + "/DIZEVUZO");
    start_cards();
    ASSERT_TRUE(eventually([] { return card_ready(0); }, 20000));
    EXPECT_FALSE(fs::exists(card(0) + "/profile.txt"));
    static const char* const folders[] = {"SNAPSHOT", nullptr};
    EXPECT_EQ(T_MMC_pcDeviceMakeDirectory(folders, nullptr), nullptr);
    EXPECT_EQ(T_MMC_eSaveStatus(), ZIDIDEZIV_WRITE_DISABLE);
    // The refusal is shown once; later attempts simply find no card.
    EXPECT_EQ(T_MMC_pcDeviceMakeDirectory(folders, nullptr), nullptr);
    EXPECT_EQ(T_MMC_eSaveStatus(), SUCCESS);
    EXPECT_FALSE(fs::exists(card(0) + "/SNAPSHOT"));
}

TEST(CardTask, FolderChoicePrefersExistingFoldersAndSkipsFullCards) {
    fs::create_directories(card(0) + "/IMAGES");
    fs::create_directories(card(1));
    start_cards();
    ASSERT_TRUE(eventually([] { return card_ready(0) && card_ready(1); }, 20000));
    static const char* const shots[] = {"SNAPSHOT", "IMAGES", nullptr};
    char* p = T_MMC_pcDeviceMakeDirectory(shots, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(p), host_map_path("/mnt/mmc0") + "/IMAGES");
    H_MEMORY_vFree(p);
    // More than any card holds: no card qualifies.
    std::vector<U32> huge(4096, 0xFFFFFFFFu); // 16 TiB
    huge.push_back(0);
    EXPECT_EQ(T_MMC_pcDeviceMakeDirectory(shots, huge.data()), nullptr);
    VOL_INFO v{};
    EXPECT_TRUE(T_MMC_bGetVolumeInfoFromDeviceIndex(1, &v));
    EXPECT_GT(v.u32TotalKB, 0u);
}

// A card folder has a size of its own, not the host disk's: 2 GB, or the
// bytes its .size file names, less what its files and folders take in
// whole 4096-byte blocks.
TEST(CardTask, ACardHasItsOwnSizeAndItsFilesTakeItsRoom) {
    fs::create_directories(card(0) + "/SNAPSHOT");
    write_bytes(card(0) + "/SNAPSHOT/a.bin", std::vector<U8>(5000));
    fs::create_directories(card(1));
    std::ofstream(card(1) + ".size") << 1048576 << "\n";
    start_cards();
    ASSERT_TRUE(eventually([] { return card_ready(0) && card_ready(1); }, 20000));
    struct Case {
        int slot;
        U32 total_kb, used_kb;
    };
    // Slot 0: the folder, its file (two blocks) and the profile written at
    // the insertion (one block); slot 1 holds only its profile.
    for (const Case& c : {Case{0, 2u << 20, 16}, Case{1, 1024, 4}}) {
        SCOPED_TRACE(c.slot);
        VOL_INFO v{};
        ASSERT_TRUE(T_MMC_bGetVolumeInfoFromDeviceIndex(c.slot, &v));
        EXPECT_EQ(v.u32BytesPerBlock, 4096u);
        EXPECT_EQ(v.u32TotalKB, c.total_kb);
        EXPECT_EQ(v.u32FreeKB, c.total_kb - c.used_kb);
    }
}

// What the files and folders under a card folder take of it, in blocks.
unsigned long long card_blocks_used(int slot) {
    unsigned long long used = 0;
    for (const auto& e : fs::recursive_directory_iterator(card(slot)))
        used += e.is_directory() ? 1 : (e.file_size() + 4095) / 4096;
    return used;
}

// A card refuses what does not fit, as a full card's file system does: the
// bytes that fit are written, the rest fails with ENOSPC and the writer's
// fwrite or fclose says so; a rewrite inside the blocks a file has needs no
// room, and a new folder (one block) does not fit on a full card.
TEST(CardTask, AWritePastTheCardsRoomFailsAsOnAFullCard) {
    fs::create_directories(card(0));
    // Six blocks: the profile written at the insertion takes one.
    std::ofstream(card(0) + ".size") << 6 * 4096 << "\n";
    start_cards();
    ASSERT_TRUE(eventually([] { return card_ready(0); }, 20000));
    const std::string mnt = host_map_path("/mnt/mmc0");
    ASSERT_EQ(card_blocks_used(0), 1u);
    struct Case {
        const char* name;
        const char* mode;
        size_t bytes;
        bool written; // fwrite and fclose both succeed
        size_t size;  // the file's size afterwards
    };
    const Case cases[] = {
        {"A.BIN", "wb", 3 * 4096 - 10, true, 3 * 4096 - 10}, // three blocks, two left
        {"A.BIN", "r+b", 3 * 4096, true, 3 * 4096},          // its own last block's slack
        {"B.BIN", "wb", 2 * 4096 + 1, false, 2 * 4096},      // what fits, then full
        {"C.BIN", "wb", 1, false, 0},                        // nothing at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + std::string(" ") + c.mode);
        FILE* f = fs_open_regular((mnt + "/" + c.name).c_str(), c.mode);
        ASSERT_NE(f, nullptr);
        const std::vector<char> data(c.bytes, 'x');
        const bool put = fwrite(data.data(), 1, data.size(), f) == data.size();
        const bool closed = fclose(f) == 0;
        EXPECT_EQ(put && closed, c.written);
        EXPECT_EQ(fs::file_size(card(0) + "/" + c.name), c.size);
    }
    EXPECT_EQ(card_blocks_used(0), 6u);
    errno = 0;
    EXPECT_NE(FS_MakeDir((mnt + "/KORVID").c_str()), 0);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_FALSE(fs::exists(card(0) + "/KORVID"));
    // Room made again takes a folder once more.
    FS_Remove((mnt + "/B.BIN").c_str());
    EXPECT_EQ(FS_MakeDir((mnt + "/KORVID").c_str()), 0);
}

TEST(CardTask, FifosOnTheCardNeverHoldUpTheService) {
    // The files the service opens when a card comes: its profile, an
    // update, the flash-store control file. As FIFOs nobody writes to, each
    // open would wait for ever.
    fs::create_directories(card(0));
    for (const char* name : {"profile.txt", "A.BIN", "movinand.inf"})
        ASSERT_EQ(mkfifo((card(0) + "/" + name).c_str(), 0644), 0) << name;
    start_cards();
    ASSERT_TRUE(eventually([] { return card_ready(0); }, 20000));
    struct stat sb;
    ASSERT_EQ(lstat((card(0) + "/profile.txt").c_str(), &sb), 0);
    EXPECT_TRUE(S_ISFIFO(sb.st_mode));
}

// ---- Buffered card files --------------------------------------------------

TEST(BufferedFile, AppendRewritesThePartialLastBlock) {
    const std::string path = ptest::root() + "/buf.bin";
    std::vector<U8> data(10000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<U8>(i * 7);
    write_bytes(path, data);
    BUFFERED_IO_CONTROL* c = U_MMC_psBufferedOpen(path.c_str(), "ab", nullptr, 4096);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->numCount, 1808);
    EXPECT_EQ(memcmp(c->pcBuffer, data.data() + 8192, 1808), 0);
    EXPECT_EQ(ftell(c->pFile), 8192);
    std::vector<U8> more(2288, 0xAB);
    EXPECT_EQ(U_MMC_nBufferedWrite(more.data(), 2288, c), 2288);
    EXPECT_EQ(c->numCount, 0);
    EXPECT_EQ(U_MMC_nBufferedClose(c), 0);
    std::vector<U8> all = read_bytes(path);
    ASSERT_EQ(all.size(), 12288u);
    EXPECT_EQ(memcmp(all.data(), data.data(), 10000), 0);
    EXPECT_EQ(all[10000], 0xAB);
}

TEST(BufferedFile, ReadTellSeekAndModes) {
    const std::string path = ptest::root() + "/read.bin";
    std::vector<U8> data(10000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<U8>(i ^ (i >> 8));
    write_bytes(path, data);
    EXPECT_EQ(U_MMC_psBufferedOpen(path.c_str(), "r+", nullptr, 0), nullptr);
    BUFFERED_IO_CONTROL* c = U_MMC_psBufferedOpen(path.c_str(), "rb", nullptr, 0);
    ASSERT_NE(c, nullptr);
    U8 b[16];
    EXPECT_EQ(U_MMC_nBufferedRead(b, 10, c), 10);
    EXPECT_EQ(U_MMC_nBufferedTell(c), 10);
    EXPECT_EQ(U_MMC_nBufferedSeek(c, 5000, 0), 0);
    EXPECT_EQ(c->pcCurrentPointer - c->pcBuffer, 904);
    EXPECT_EQ(U_MMC_nBufferedTell(c), 5000);
    EXPECT_EQ(U_MMC_nBufferedRead(b, 16, c), 16);
    EXPECT_EQ(memcmp(b, data.data() + 5000, 16), 0);
    EXPECT_EQ(U_MMC_nBufferedSeek(c, 100, 0), 0); // before the buffered block
    EXPECT_EQ(U_MMC_nBufferedRead(b, 4, c), 4);
    EXPECT_EQ(memcmp(b, data.data() + 100, 4), 0);
    EXPECT_EQ(U_MMC_nBufferedSeek(c, -8, 2), 0);
    EXPECT_EQ(U_MMC_nBufferedRead(b, 16, c), 8);
    EXPECT_EQ(U_MMC_nBufferedRead(b, 0, c), 0);
    EXPECT_EQ(U_MMC_nBufferedClose(c), 0);
}

// ---- Screenshots ----------------------------------------------------------

struct Screen {
    std::vector<U32> words = std::vector<U32>(800 * 480 / 2);
    BITMAP bm{};
    Screen() {
        bm.pBuffer = words.data();
        bm.pixels_wide = bm.pixels_wide_full_screen = 800;
        bm.pixels_high = bm.pixels_high_full_screen = 480;
        bm.s32ClipRight = bm.s32ClipRight_full_screen = 799;
        bm.s32ClipTop = bm.s32ClipTop_full_screen = 479;
        bm.__u32PixelWidthOfBuffer = 800;
        bm.__u32PixelHeightOfBuffer = 480;
        U16* px = reinterpret_cast<U16*>(words.data());
        for (U32 r = 0; r < 480; ++r)
            for (U32 x = 0; x < 800; ++x)
                px[r * 800 + x] = static_cast<U16>((x * 37 + r * 101 + ((x * r) >> 3)) & 0xFFFF);
    }
    U16 at(U32 row, U32 x) const {
        return reinterpret_cast<const U16*>(words.data())[row * 800 + x];
    }
};

U32 be32(const U8* p) {
    return (U32(p[0]) << 24) | (U32(p[1]) << 16) | (U32(p[2]) << 8) | p[3];
}

// Decodes an 8-bit RGB PNG with zlib, checking chunk CRCs and sizes.
bool decode_png(const std::vector<U8>& png, std::vector<U8>& rgb, std::vector<U32>& idat_sizes) {
    static const U8 sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (png.size() < 8 || memcmp(png.data(), sig, 8) != 0) return false;
    std::vector<U8> z;
    size_t at = 8;
    bool end = false;
    while (!end && at + 12 <= png.size()) {
        U32 len = be32(&png[at]);
        if (at + 12 + len > png.size()) return false;
        const U8* type = &png[at + 4];
        if (crc32(crc32(0, nullptr, 0), type, len + 4) != be32(&png[at + 8 + len])) return false;
        if (memcmp(type, "IDAT", 4) == 0) {
            idat_sizes.push_back(len);
            z.insert(z.end(), type + 4, type + 4 + len);
        }
        end = memcmp(type, "IEND", 4) == 0;
        at += 12 + len;
    }
    uLongf out = 480 * 2401;
    std::vector<U8> raw(out);
    if (!end || uncompress(raw.data(), &out, z.data(), z.size()) != Z_OK || out != raw.size())
        return false;
    rgb.clear();
    for (int r = 0; r < 480; ++r) {
        if (raw[r * 2401] != 0) return false;
        rgb.insert(rgb.end(), raw.begin() + r * 2401 + 1, raw.begin() + (r + 1) * 2401);
    }
    return true;
}

TEST(Screenshot, WritesThePngAndThePreviewOfTheScreen) {
    fs::create_directories(card(0));
    start_cards();
    ASSERT_TRUE(eventually([] { return card_ready(0); }, 20000));
    Screen s;
    auto* m = new_mail<MSG_GET_SCREEN_DUMP>(CMD_ID_SCREEN_DUMP);
    m->pBitmap = &s.bm;
    send(m);
    const std::string png = card(0) + "/SNAPSHOT/S00001.PNG";
    ASSERT_TRUE(eventually(
        [] {
            return strcmp(T_MMC_pcStatusFileName(), "S00001.PNG") == 0 &&
                   T_MMC_eSaveStatus() == SUCCESS;
        },
        20000));
    std::vector<U8> rgb;
    std::vector<U32> idat;
    ASSERT_TRUE(decode_png(read_bytes(png), rgb, idat));
    if (access("/usr/bin/pngcheck", X_OK) == 0) {
        EXPECT_EQ(system(("pngcheck -q '" + png + "' >/dev/null").c_str()), 0);
    }
    for (size_t i = 0; i + 1 < idat.size(); ++i)
        EXPECT_EQ(idat[i], 16384u);
    int bad = 0;
    for (U32 r = 0; r < 480; ++r)
        for (U32 x = 0; x < 800; ++x) {
            const U16 c = s.at(r, x);
            const U8* p = &rgb[(r * 800 + x) * 3];
            bad += p[0] != ((c >> 11) << 3) || p[1] != (((c >> 5) & 0x3F) << 2) ||
                   p[2] != ((c & 0x1F) << 3);
        }
    EXPECT_EQ(bad, 0);
    const std::vector<U8> dat = read_bytes(card(0) + "/SNAPSHOT/S00001.DAT");
    ASSERT_EQ(dat.size(), 48032u);
    EXPECT_STREQ(reinterpret_cast<const char*>(&dat[20]), "S00001.PNG");
    for (U32 j : {0u, 1u, 60u, 119u})
        for (U32 k : {0u, 3u, 199u}) {
            const U16 want = s.at(479 - 4 * j, 4 * k);
            const size_t o = 32 + 2 * (j * 200 + k);
            EXPECT_EQ((dat[o] << 8) | dat[o + 1], want) << j << "," << k;
        }
    // The next one skips a number already taken (any case).
    write_bytes(card(0) + "/SNAPSHOT/s00002.png", {1});
    auto* m2 = new_mail<MSG_GET_SCREEN_DUMP>(CMD_ID_SCREEN_DUMP);
    m2->pBitmap = &s.bm;
    send(m2);
    ASSERT_TRUE(eventually(
        [] {
            return strcmp(T_MMC_pcStatusFileName(), "S00003.PNG") == 0 &&
                   T_MMC_eSaveStatus() == SUCCESS;
        },
        20000));
    // Both previews are in the list under the unit's paths (images without
    // a waypoint in name order); a name too long for the list is left out.
    write_bytes(card(0) + "/SNAPSHOT/" + std::string(40, 'L') + ".DAT", std::vector<U8>(48032));
    char name[50];
    U32 pos = 0;
    T_MMC_vInvalidateThumbNailList();
    EXPECT_EQ(T_MMC_eFindFirstThumbNail(name, &pos), THUMBNAIL_IMAGE_TYPE);
    EXPECT_STREQ(name, "/mnt/mmc0/SNAPSHOT/S00001.DAT");
    EXPECT_EQ(pos, 1u);
    EXPECT_EQ(T_MMC_u32ThumbNailsInList(), 2u);
    EXPECT_EQ(T_MMC_eFindNextThumbNail(name, name, &pos), THUMBNAIL_IMAGE_TYPE);
    EXPECT_STREQ(name, "/mnt/mmc0/SNAPSHOT/S00003.DAT");
    EXPECT_EQ(T_MMC_eFindLatestThumbnail(THUMBNAIL_IMAGE_TYPE, name, &pos), THUMBNAIL_IMAGE_TYPE);
    EXPECT_EQ(pos, 2u);
    // The preview loads back with its pixels.
    static THUMBNAIL_DATA_FILE shot;
    THUMBNAIL_HEADER_TYPE th{};
    th.snapshot = &shot;
    auto* lt = new_mail<MSG_LOAD_THUMBNAIL>(CMD_ID_LOAD_THUMBNAIL);
    lt->pFilename = U_UTILS_strdup("/mnt/mmc0/SNAPSHOT/S00001.DAT");
    lt->pThumbnailDestination = &th;
    L_MBOX_SendWait(M_MMC, &lt->header.msghdr, MSG_PRIORITY_NORMAL, SEMA_MMC_MISC);
    H_MEMORY_vFree(lt);
    EXPECT_FALSE(th.bWrongSizeThumbnail);
    EXPECT_STREQ(shot.cName, "S00001.PNG");
    EXPECT_EQ(shot.ImageData[201], s.at(479 - 4, 4));
    EXPECT_GT(th.u32CardSizeKB, 0u);
    EXPECT_EQ(T_MMC_eFindNextThumbNail("nothing", name, &pos), THUMBNAIL_NONE);
    EXPECT_STREQ(name, "None");
    // Delete all images.
    auto* d = new_mail<MSG_DELETE_IMAGE>(CMD_ID_DELETE_IMAGE);
    strcpy(d->FileName, "all images");
    send(d);
    ASSERT_TRUE(eventually([] { return T_MMC_eSaveStatus() == DELETED; }));
    EXPECT_FALSE(fs::exists(png));
    EXPECT_FALSE(fs::exists(card(0) + "/SNAPSHOT/S00003.DAT"));
}

TEST(Screenshot, NoCardReportsNoWritableCard) {
    start_cards();
    ASSERT_TRUE(eventually([] { return db_task_mailbox(FCID("TMMC")) == M_MMC; }));
    Screen s;
    auto* m = new_mail<MSG_GET_SCREEN_DUMP>(CMD_ID_SCREEN_DUMP);
    m->pBitmap = &s.bm;
    send(m);
    ASSERT_TRUE(eventually([] { return T_MMC_eSaveStatus() == NO_MMC; }));
    char text[128];
    T_MMC_vStatusText(text, sizeof text);
    EXPECT_STREQ(text, "No writable MMC/SD card found");
}

// A card without room for the picture says so; with a second card that
// has room, the picture goes there.
TEST(Screenshot, AFullCardSaysSoAndTheOtherSlotTakesThePicture) {
    fs::create_directories(card(0));
    std::ofstream(card(0) + ".size") << 65536 << "\n";
    start_cards();
    ASSERT_TRUE(eventually([] { return card_ready(0); }, 20000));
    Screen s;
    const auto shoot = [&] {
        auto* m = new_mail<MSG_GET_SCREEN_DUMP>(CMD_ID_SCREEN_DUMP);
        m->pBitmap = &s.bm;
        send(m);
    };
    shoot();
    ASSERT_TRUE(eventually([] { return T_MMC_eSaveStatus() == MMC_NO_ROOM; }));
    char text[128];
    T_MMC_vStatusText(text, sizeof text);
    EXPECT_STREQ(text, "Memory Card Full");
    EXPECT_FALSE(fs::exists(card(0) + "/SNAPSHOT"));
    fs::create_directories(card(1));
    ASSERT_TRUE(eventually([] { return card_ready(1); }, 20000));
    shoot();
    const std::string png = card(1) + "/SNAPSHOT/S00001.PNG";
    ASSERT_TRUE(eventually(
        [] {
            return strcmp(T_MMC_pcStatusFileName(), "S00001.PNG") == 0 &&
                   T_MMC_eSaveStatus() == SUCCESS;
        },
        20000));
    EXPECT_TRUE(fs::exists(png));
}

// ---- Card image readers -----------------------------------------------------

void be(std::vector<U8>& v, U32 x) {
    for (int s = 24; s >= 0; s -= 8)
        v.push_back(static_cast<U8>(x >> s));
}

std::vector<U8> png_of(U32 width, U8 colour_type, const std::vector<U8>& raw) {
    std::vector<U8> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    auto chunk = [&](const char* type, const std::vector<U8>& d) {
        std::vector<U8> c;
        be(c, static_cast<U32>(d.size()));
        c.insert(c.end(), type, type + 4);
        c.insert(c.end(), d.begin(), d.end());
        be(c, static_cast<U32>(crc32(0, c.data() + 4, static_cast<uInt>(d.size() + 4))));
        out.insert(out.end(), c.begin(), c.end());
    };
    std::vector<U8> ihdr;
    be(ihdr, width);
    be(ihdr, 480);
    ihdr.insert(ihdr.end(), {8, colour_type, 0, 0, 0});
    chunk("IHDR", ihdr);
    chunk("tEXt", {'a', 0, 'b'});
    uLongf zl = compressBound(static_cast<uLong>(raw.size()));
    std::vector<U8> z(zl);
    compress2(z.data(), &zl, raw.data(), static_cast<uLong>(raw.size()), 6);
    z.resize(zl);
    for (size_t at = 0; at < z.size(); at += 5000)
        chunk("IDAT",
              std::vector<U8>(z.begin() + static_cast<long>(at),
                              z.begin() + static_cast<long>(std::min(z.size(), at + 5000))));
    chunk("IEND", {});
    return out;
}

TEST(CardImages, PngWithSubFilterBmpFallbackAndRefusals) {
    Screen s;
    // Rows of filter 1 whose stored bytes are all 1.
    std::vector<U8> raw;
    for (int r = 0; r < 480; ++r) {
        raw.push_back(1);
        raw.insert(raw.end(), 2400, 1);
    }
    const std::string png = ptest::root() + "/pic.png";
    write_bytes(png, png_of(800, 2, raw));
    U32 latest = 7;
    T_MMC_vReadBMP16(U_UTILS_strdup(png.c_str()), &s.bm, 7, &latest);
    EXPECT_EQ(T_MMC_eSaveStatus(), SUCCESS);
    // Pixel x holds bytes x+1 (mod 256) in every channel.
    for (U32 x : {0u, 1u, 100u, 799u}) {
        const U8 v = static_cast<U8>(x + 1);
        EXPECT_EQ(s.at(0, x), static_cast<U16>(((v >> 3) << 11) | ((v >> 2) << 5) | (v >> 3))) << x;
    }
    // Our own screenshot reads back to the same screen.
    Screen shot;
    const std::string own = ptest::root() + "/own.png";
    FILE* f = fopen(own.c_str(), "wb");
    ASSERT_TRUE(T_MMC_bWritePng(f, &shot.bm));
    fclose(f);
    T_MMC_vReadBMP16(U_UTILS_strdup(own.c_str()), &s.bm, 7, &latest);
    EXPECT_EQ(T_MMC_eSaveStatus(), SUCCESS);
    EXPECT_EQ(s.words, shot.words);
    // A wrong size or colour type is refused.
    write_bytes(png, png_of(640, 2, raw));
    T_MMC_vReadBMP16(U_UTILS_strdup(png.c_str()), &s.bm, 7, &latest);
    EXPECT_EQ(T_MMC_eSaveStatus(), FAILURE);
    write_bytes(png, png_of(800, 6, raw));
    T_MMC_vReadBMP16(U_UTILS_strdup(png.c_str()), &s.bm, 7, &latest);
    EXPECT_EQ(T_MMC_eSaveStatus(), FAILURE);
    // A stale request leaves the bitmap alone.
    s.words.assign(s.words.size(), 0x12341234u);
    T_MMC_vReadBMP16(U_UTILS_strdup(png.c_str()), &s.bm, 6, &latest);
    EXPECT_EQ(T_MMC_eSaveStatus(), SUCCESS);
    EXPECT_EQ(s.words[0], 0x12341234u);
    // No PNG: the BMP of the same name, bottom row first, exact size only.
    std::vector<U8> bmp(54, 0);
    for (int r = 0; r < 480; ++r)
        for (int x = 0; x < 800; ++x)
            bmp.insert(bmp.end(), {0xF8, 0x00, static_cast<U8>(r == 0 ? 0xF8 : 0)});
    write_bytes(ptest::root() + "/art.BMP", bmp);
    T_MMC_vReadBMP16(U_UTILS_strdup((ptest::root() + "/art.png").c_str()), &s.bm, 7, &latest);
    EXPECT_EQ(T_MMC_eSaveStatus(), SUCCESS);
    EXPECT_EQ(s.at(479, 0), 0xF81Fu); // bottom row: red and blue
    EXPECT_EQ(s.at(0, 0), 0x001Fu);
    bmp.push_back(0);
    write_bytes(ptest::root() + "/art.BMP", bmp);
    T_MMC_vReadBMP16(U_UTILS_strdup((ptest::root() + "/art.png").c_str()), &s.bm, 7, &latest);
    EXPECT_EQ(T_MMC_eSaveStatus(), FAILURE);
}

TEST(CardImages, BuiltInPicturesAreCompletePngFilesOfTheirSizes) {
    EXPECT_EQ(U_MMC_nXMWeatherImageSize(), 91603);
    EXPECT_EQ(U_MMC_nTarnwellImageSize(), 152394);
    std::vector<U8> w(91603 + 10);
    int pos = 0;
    EXPECT_EQ(U_MMC_nWeatherImageRead(w.data(), static_cast<int>(w.size()), &pos), 91603);
    EXPECT_EQ(U_MMC_nWeatherImageRead(w.data(), 10, &pos), 0);
    w.resize(91603);
    const std::string path = ptest::root() + "/weather.png";
    write_bytes(path, w);
    if (access("/usr/bin/pngcheck", X_OK) == 0) {
        EXPECT_EQ(system(("pngcheck -q '" + path + "' >/dev/null").c_str()), 0);
    }
    Screen s;
    T_MMC_vReadWeatherBMP(&s.bm);
    EXPECT_EQ(T_MMC_eSaveStatus(), SUCCESS);
    T_MMC_vReadTarnwellBMP(&s.bm);
    EXPECT_EQ(T_MMC_eSaveStatus(), SUCCESS);
}

// ---- Sonar recordings -----------------------------------------------------

// Recordings laid out byte by byte, independently of the writer.
using Ping = support::RecordedPing;
using support::write_recording;

struct Played {
    U32 result;
    S32 delay;
    U32 index;
    U8 beam;
    S32 took; // ms the call itself took: the reader shortens the delay by it
};

std::vector<Played> play(const std::string& header, PLAYBACK_MODE_TYPE mode, int calls) {
    std::vector<Played> out;
    std::vector<U8> samples(RECORD_MAX_SAMPLES);
    EXPECT_TRUE(T_MMC_bOpenPlaybackFile(TRUE, header.c_str()));
    BOOLEAN needSeek = FALSE;
    for (int i = 0; i < calls; ++i) {
        PING_DESCRIPTOR p{};
        p.pu8RawSonarData = samples.data();
        S32 delay = -1;
        const U64 before = L_CLOCK_qwGetTimeInMillis();
        U32 r = T_MMC_u32ReadPingFromMMC(&p, &delay, mode, &needSeek);
        const S32 took = static_cast<S32>(L_CLOCK_qwGetTimeInMillis() - before);
        out.push_back({r, delay, p.u32PingIndex, p.Beam, took});
    }
    T_MMC_bOpenPlaybackFile(FALSE, nullptr);
    return out;
}

// The delay of a delivered ping: the gap to the next one, less what reading
// it took (however slow the machine, never more than the gap).
void expect_gap(const Played& p, S32 gap) {
    EXPECT_LE(p.delay, gap);
    EXPECT_GE(p.delay, std::max(0, gap - p.took - 1));
}

std::vector<U32> delivered(const std::vector<Played>& v) {
    std::vector<U32> idx;
    for (const Played& p : v)
        if (p.result == READ_RESULT_PING) idx.push_back(p.index);
    return idx;
}

TEST(Recording, PlaysPingsWithTheirDelaysAndSkipsAtHigherSpeeds) {
    const std::string dir = ptest::root() + "/rec";
    std::vector<Ping> pings;
    for (U32 i = 0; i < 12; ++i)
        pings.push_back({0, i * 100, 8, {static_cast<U8>(i), 2, 3}});
    write_recording(dir, pings);
    const std::string header = dir + "/R00001.DAT";

    auto fwd = play(header, PLAYBACK_MODE_FORWARD, 14);
    // The first ping waits for its own time stamp (0); later pings wait for
    // the gap to the next one; the last entry ends the beam.
    EXPECT_EQ(delivered(fwd), (std::vector<U32>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    ASSERT_EQ(fwd[0].result, READ_RESULT_PING);
    EXPECT_EQ(fwd[1].result, READ_RESULT_PING);
    expect_gap(fwd[1], 100);
    EXPECT_EQ(fwd[11].result, READ_RESULT_END);

    auto x2 = play(header, PLAYBACK_MODE_2XFORWARD, 13);
    EXPECT_EQ(delivered(x2), (std::vector<U32>{0, 2, 4, 6, 8, 10}));
    for (const Played& p : x2) {
        if (p.result == READ_RESULT_END) break;
        if (p.result == READ_RESULT_NONE) {
            EXPECT_EQ(p.delay, 5); // a skipped ping
        }
    }
    expect_gap(x2[2], 50); // 100 ms halved

    auto x4 = play(header, PLAYBACK_MODE_4XFORWARD, 13);
    EXPECT_EQ(delivered(x4), (std::vector<U32>{0, 4, 8}));
    expect_gap(x4[4], 25);
}

TEST(Recording, ReverseFromTheEndAndSeek) {
    const std::string dir = ptest::root() + "/rev";
    std::vector<Ping> pings;
    for (U32 i = 0; i < 8; ++i)
        pings.push_back({0, i * 100, 8, {1}});
    write_recording(dir, pings);
    const std::string header = dir + "/R00001.DAT";
    std::vector<U8> samples(RECORD_MAX_SAMPLES);
    BOOLEAN needSeek = FALSE;
    auto read = [&](PLAYBACK_MODE_TYPE mode, U32& index) {
        PING_DESCRIPTOR p{};
        p.pu8RawSonarData = samples.data();
        S32 delay = 0;
        U32 r = T_MMC_u32ReadPingFromMMC(&p, &delay, mode, &needSeek);
        index = p.u32PingIndex;
        if (r == READ_RESULT_PING) {
            EXPECT_EQ(p.bReversePing, mode == PLAYBACK_MODE_REVERSE ? TRUE : FALSE);
        }
        return r;
    };
    ASSERT_TRUE(T_MMC_bOpenPlaybackFile(TRUE, header.c_str()));
    U32 index = 0;
    EXPECT_EQ(read(PLAYBACK_MODE_END, index), READ_RESULT_NONE);
    std::vector<U32> seen;
    for (int i = 0; i < 10; ++i)
        if (read(PLAYBACK_MODE_REVERSE, index) == READ_RESULT_PING) seen.push_back(index);
    EXPECT_EQ(seen, (std::vector<U32>{7, 6, 5, 4, 3, 2, 1, 0}));
    // Seeking to 300 ms starts forward play at the fourth ping.
    const S32 at[4] = {300, -1, -1, -1};
    T_MMC_vSeekPingsInPlaybackFile(at);
    needSeek = TRUE;
    EXPECT_EQ(read(PLAYBACK_MODE_FORWARD, index), READ_RESULT_PING);
    EXPECT_EQ(index, 3u);
    EXPECT_FALSE(needSeek);
    T_MMC_bOpenPlaybackFile(FALSE, nullptr);
}

TEST(Recording, TwoBeamsInterleaveByTime) {
    const std::string dir = ptest::root() + "/rec2";
    std::vector<Ping> pings;
    for (U32 i = 0; i < 6; ++i) {
        pings.push_back({0, i * 200, 8, {1}});
        pings.push_back({1, i * 200 + 50, 8, {2}});
    }
    write_recording(dir, pings);
    auto v = play(dir + "/R00001.DAT", PLAYBACK_MODE_FORWARD, 10);
    std::vector<U8> beams;
    for (const Played& p : v)
        if (p.result == READ_RESULT_PING) beams.push_back(p.beam);
    EXPECT_EQ(beams, (std::vector<U8>{0, 1, 0, 1, 0, 1, 0, 1, 0, 1}));
}

// Opens a recording, reads one ping forward and closes it again.
U32 first_ping(const std::string& header, std::vector<U8>& samples, PING_DESCRIPTOR* p) {
    *p = PING_DESCRIPTOR{};
    p->pu8RawSonarData = samples.data();
    if (!T_MMC_bOpenPlaybackFile(TRUE, header.c_str())) return READ_RESULT_NONE;
    S32 delay = 0;
    BOOLEAN seek = FALSE;
    const U32 r = T_MMC_u32ReadPingFromMMC(p, &delay, PLAYBACK_MODE_FORWARD, &seek);
    T_MMC_bOpenPlaybackFile(FALSE, nullptr);
    return r;
}

// A known field is read with its own width whatever its tag's size class
// says; an unknown one is skipped by its size class and parsing goes on.
TEST(Recording, FieldsAreReadByTheirIdAndUnknownTagsSkippedBySize) {
    const std::string dir = ptest::root() + "/tags";
    write_recording(dir, {{0, 0, 8, {1}}, {0, 100, 8, {1}}});
    std::vector<U8> s;
    be(s, 0xC0DEAB21u);
    s.push_back(0x80); // index
    be(s, 42);
    s.push_back(0xC5); // speed, under the size class of eight bytes
    be(s, 0x10000u | 123);
    s.push_back(0xCC); // id 12, not a field: its eight bytes are skipped
    be(s, 0xAAAAAAAAu);
    be(s, 0xBBBBBBBBu);
    s.push_back(0x48); // id 8, one byte
    s.push_back(9);
    s.push_back(0x54); // transmit power
    s.push_back(3);
    s.push_back(0x92); // transmit frequency and sample period, as the chain needs them
    be(s, 83000);
    s.push_back(0x95);
    be(s, 26);
    s.push_back(0xA0); // sample count
    be(s, 2);
    s.insert(s.end(), {0x21, 7, 8});
    write_bytes(dir + "/R00001/B000.SON", s);
    std::vector<U8> idx;
    for (U32 t : {0u, 100u}) {
        be(idx, t);
        be(idx, 0); // both entries point at the one record
    }
    write_bytes(dir + "/R00001/B000.IDX", idx);

    H_DATABASE_vDeleteEntry(FCID("ISPD"));
    std::vector<U8> samples(RECORD_MAX_SAMPLES);
    PING_DESCRIPTOR p;
    EXPECT_EQ(first_ping(dir + "/R00001.DAT", samples, &p), READ_RESULT_PING);
    EXPECT_EQ(p.u32PingIndex, 42u);
    EXPECT_EQ(p.u8TransmitPower, 3);
    ASSERT_EQ(p.u32NumberOfSamples, 2u);
    EXPECT_EQ(samples[0], 7);
    EXPECT_EQ(samples[1], 8);
    F32 speed = 0;
    BOOLEAN valid = FALSE;
    ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("ISPD"), &speed, &valid, nullptr));
    EXPECT_FLOAT_EQ(speed, 12.3f);
}

TEST(Recording, CorruptOrTruncatedFilesAreSkippedNeverFollowed) {
    const std::string dir = ptest::root() + "/bad";
    std::vector<Ping> pings;
    for (U32 i = 0; i < 8; ++i)
        pings.push_back({0, i * 10, 0, std::vector<U8>(100, 7)});
    for (U32 i = 1; i < 7; ++i)
        pings[i].magic = 0xDEADBEEF;
    write_recording(dir, pings);
    auto v = play(dir + "/R00001.DAT", PLAYBACK_MODE_FORWARD, 4);
    EXPECT_EQ(v[0].result, READ_RESULT_PING);
    EXPECT_EQ(v[1].result, READ_RESULT_NONE); // five wrong marks in a row
    EXPECT_EQ(v[1].delay, 100);

    // An index that points past the records, a record cut short and a
    // sample count far beyond the buffer.
    const std::string son = dir + "/R00001/B000.SON";
    std::vector<U8> s = read_bytes(son);
    s.resize(30);
    write_bytes(son, s);
    std::vector<U8> idx;
    for (U32 t : {0u, 10u, 20u}) {
        be(idx, t);
        be(idx, t == 10 ? 0x7FFFFF00u : 0);
    }
    write_bytes(dir + "/R00001/B000.IDX", idx);
    v = play(dir + "/R00001.DAT", PLAYBACK_MODE_FORWARD, 6);
    for (const Played& p : v)
        EXPECT_LE(p.delay, 2000);

    // A record that claims more samples than it holds gives those it has;
    // one that claims more than the buffer holds is skipped.
    std::vector<U8> huge;
    be(huge, 0xC0DEAB21u);
    huge.push_back(0x92);
    be(huge, 200000);
    huge.push_back(0x95);
    be(huge, 26);
    huge.push_back(0xA0);
    const size_t countAt = huge.size();
    be(huge, 50);
    huge.push_back(0x21);
    huge.insert(huge.end(), 10, 9);
    write_bytes(son, huge);
    idx.clear();
    be(idx, 0);
    be(idx, 0);
    be(idx, 5);
    be(idx, 0);
    write_bytes(dir + "/R00001/B000.IDX", idx);
    std::vector<U8> samples(RECORD_MAX_SAMPLES);
    PING_DESCRIPTOR p;
    EXPECT_EQ(first_ping(dir + "/R00001.DAT", samples, &p), READ_RESULT_PING);
    EXPECT_EQ(p.u32NumberOfSamples, 10u);
    // The same record cut off before its samples: the count it gave was
    // delivered with no samples behind it.
    std::vector<U8> cut(huge.begin(), huge.begin() + static_cast<long>(countAt) + 4);
    write_bytes(son, cut);
    EXPECT_EQ(first_ping(dir + "/R00001.DAT", samples, &p), READ_RESULT_PING);
    EXPECT_EQ(p.u32NumberOfSamples, 0u);
    for (int i = 0; i < 4; ++i)
        huge[countAt + i] = 0xFF;
    write_bytes(son, huge);
    EXPECT_EQ(first_ping(dir + "/R00001.DAT", samples, &p), READ_RESULT_END);
    S32 delay = 0;
    BOOLEAN seek = FALSE;
    // A recording folder with no beam files does not open.
    EXPECT_FALSE(T_MMC_bOpenPlaybackFile(TRUE, (dir + "/NONE.DAT").c_str()));

    // Time stamps half the clock apart: their gap overflowed an S32, forward
    // and (from the end) in reverse.
    const std::string wide = ptest::root() + "/wide";
    write_recording(wide, {{0, 0x7FFFFFF0u, 0, {1}}, {0, 0x80000000u, 0, {2}}});
    v = play(wide + "/R00001.DAT", PLAYBACK_MODE_FORWARD, 3);
    EXPECT_EQ(v[0].result, READ_RESULT_PING);
    for (const Played& q : v)
        EXPECT_LE(q.delay, 2000);
    ASSERT_TRUE(T_MMC_bOpenPlaybackFile(TRUE, (wide + "/R00001.DAT").c_str()));
    for (PLAYBACK_MODE_TYPE m : {PLAYBACK_MODE_END, PLAYBACK_MODE_REVERSE, PLAYBACK_MODE_REVERSE}) {
        PING_DESCRIPTOR q{};
        q.pu8RawSonarData = samples.data();
        delay = 0;
        T_MMC_u32ReadPingFromMMC(&q, &delay, m, &seek);
        EXPECT_LE(delay, 2000);
    }
    T_MMC_bOpenPlaybackFile(FALSE, nullptr);
}

// A record whose fields the sonar chain cannot take is skipped with the
// others of its call, and the records after it play as before: a beam it
// does not know stopped the unit in the fish scan.
TEST(Recording, PingsTheChainCannotTakeAreSkipped) {
    const struct {
        const char* what;
        void (*damage)(Ping&);
    } rows[] = {
        {"beam 7", [](Ping& p) { p.beamField = 7; }},
        {"beam 4", [](Ping& p) { p.beamField = 4; }},
        {"short-transmit beam", [](Ping& p) { p.beamField = 255; }},
        {"sample count past the buffer", [](Ping& p) { p.countField = RECORD_MAX_SAMPLES + 1; }},
        {"no frequency", [](Ping& p) { p.frequency = 0; }},
        {"frequency of 5 MHz", [](Ping& p) { p.frequency = 5000000; }},
        {"samples without a period", [](Ping& p) { p.period = 0; }},
        {"deeper than the deepest ping", [](Ping& p) { p.period = 100000; }},
        {"time other than its index's", [](Ping& p) { p.timeField = 12345; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string dir = ptest::root() + "/damaged";
        fs::remove_all(dir);
        std::vector<Ping> pings;
        for (U32 i = 0; i < 8; ++i)
            pings.push_back({static_cast<U8>(i % 2), i * 100, 8, std::vector<U8>(200, 9)});
        // One bad ping, then six in a row: more than a call skips.
        row.damage(pings[1]);
        for (U32 i = 0; i < 6; ++i) {
            Ping bad{0, 800 + i * 100, 8, std::vector<U8>(200, 9)};
            row.damage(bad);
            pings.push_back(bad);
        }
        pings.push_back({0, 1400, 8, std::vector<U8>(200, 9)});
        pings.push_back({0, 1500, 8, std::vector<U8>(200, 9)});
        write_recording(dir, pings);

        std::vector<U8> samples(RECORD_MAX_SAMPLES);
        ASSERT_TRUE(T_MMC_bOpenPlaybackFile(TRUE, (dir + "/R00001.DAT").c_str()));
        BOOLEAN needSeek = FALSE;
        std::vector<U32> seen;
        for (int call = 0; call < 40; ++call) {
            PING_DESCRIPTOR p{};
            p.Beam = BEAM_SHORT_TRANSMIT; // as the playback clears it
            p.pu8RawSonarData = samples.data();
            S32 delay = 0;
            if (T_MMC_u32ReadPingFromMMC(&p, &delay, PLAYBACK_MODE_FORWARD, &needSeek) !=
                READ_RESULT_PING)
                continue;
            EXPECT_EQ(ping_refusal(&p, false), nullptr) << p.u32PingIndex;
            seen.push_back(p.u32PingIndex);
        }
        T_MMC_bOpenPlaybackFile(FALSE, nullptr);
        // The last ping of each beam only ends it.
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, (std::vector<U32>{0, 2, 3, 4, 5, 6, 14})) << row.what;
    }
}

TEST(CardLinks, NoPathOnACardLeadsOutsideItAndDeletionsGoByName) {
    // Folders on the card that are links to a folder outside it.
    const std::string outside = ptest::root() + "/outside";
    write_bytes(outside + "/B000.SON", {1});
    write_bytes(outside + "/keep.txt", {2});
    fs::create_directories(card(0) + "/RECORD");
    fs::create_directory_symlink(outside, card(0) + "/RECORD/R00001");
    fs::create_directory_symlink(outside, card(0) + "/SNAPSHOT");
    // A recording with a file of someone else's, and a plain one.
    for (const char* f : {"R00002/B000.SON", "R00002/B004.IDX", "R00002/NOTES.TXT",
                          "R00003/B001.SON", "R00003/B001.IDX"})
        write_bytes(card(0) + "/RECORD/" + f, {3});
    start_cards();
    ASSERT_TRUE(eventually([] { return card_ready(0); }, 20000));
    const std::string mnt = host_map_path("/mnt/mmc0");

    for (const char* path : {"/SNAPSHOT/S00001.PNG", "/RECORD/R00001/B000.SON",
                             "/RECORD/../SNAPSHOT/S00001.PNG", "/../outside/keep.txt"}) {
        SCOPED_TRACE(path);
        FILE* f = fs_open_regular((mnt + path).c_str(), "wb");
        EXPECT_EQ(f, nullptr);
        if (f) fclose(f);
    }
    EXPECT_EQ(FS_OpenDir((mnt + "/RECORD/R00001").c_str()), nullptr);
    EXPECT_NE(FS_GetFileAttributes((mnt + "/SNAPSHOT").c_str()), FS_ATTR_DIRECTORY);
    EXPECT_NE(FS_MakeDir((mnt + "/SNAPSHOT/NEW").c_str()), 0);
    T_MMC_vRemoveDirectory((mnt + "/RECORD/R00001").c_str());
    FS_Remove((mnt + "/SNAPSHOT/keep.txt").c_str());
    EXPECT_TRUE(fs::exists(outside + "/B000.SON"));
    EXPECT_TRUE(fs::exists(outside + "/keep.txt"));
    EXPECT_TRUE(fs::is_symlink(card(0) + "/RECORD/R00001"));

    // Plain folders on the card work as before; a recording's own files go
    // by name and a stranger keeps its folder.
    FILE* f = fs_open_regular((mnt + "/RECORD/R00002/B001.SON").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fclose(f);
    T_MMC_vRemoveDirectory((mnt + "/RECORD/R00002").c_str());
    T_MMC_vRemoveDirectory((mnt + "/RECORD/R00003/").c_str());
    EXPECT_FALSE(fs::exists(card(0) + "/RECORD/R00002/B000.SON"));
    EXPECT_FALSE(fs::exists(card(0) + "/RECORD/R00002/B001.SON"));
    EXPECT_FALSE(fs::exists(card(0) + "/RECORD/R00002/B004.IDX"));
    EXPECT_TRUE(fs::exists(card(0) + "/RECORD/R00002/NOTES.TXT"));
    EXPECT_FALSE(fs::exists(card(0) + "/RECORD/R00003"));
}

TEST(Recording, WriterLayoutAndHeader) {
    fs::create_directories(card(0));
    start_cards();
    ASSERT_TRUE(eventually([] { return card_ready(0); }, 20000));
    ASSERT_TRUE(T_MMC_bOpenSonarMMCFiles());
    std::vector<U8> samples(1000, 0x5A);
    for (U32 i = 0; i < 3; ++i) {
        PING_DESCRIPTOR p{};
        p.Beam = 4;
        p.u32NumberOfSamples = i == 0 ? 0 : 1000;
        p.pu8RawSonarData = samples.data();
        p.bSimulated = i == 2;
        p.u32TimeStampMilliSeconds = 5000 + i * 40;
        T_MMC_vSaveRawDataToMMC(&p);
    }
    T_MMC_vCloseSonarMMCFiles(FALSE);
    const std::string rec = card(0) + "/RECORD/R00001";
    const std::vector<U8> son = read_bytes(rec + "/B004.SON");
    ASSERT_EQ(son.size(), 67u + 1067u + 1067u);
    EXPECT_EQ(be32(&son[0]), 0xC0DEAB21u);
    EXPECT_EQ(be32(&son[67 + 1067]), 0xC0DEAB20u);
    EXPECT_EQ(son[66], 0x21);
    const std::vector<U8> idx = read_bytes(rec + "/B004.IDX");
    ASSERT_EQ(idx.size(), 24u);
    EXPECT_EQ(be32(&idx[8]), 40u);
    EXPECT_EQ(be32(&idx[12]), 67u);
    const std::vector<U8> h = read_bytes(card(0) + "/RECORD/R00001.DAT");
    ASSERT_EQ(h.size(), 64u);
    EXPECT_EQ(h[0], 193);
    EXPECT_STREQ(reinterpret_cast<const char*>(&h[32]), "R00001.SON");
    EXPECT_EQ(be32(&h[44]), 3u);
    EXPECT_EQ(be32(&h[48]), 80u);
    EXPECT_EQ(be32(&h[52]), 1067u);
    EXPECT_EQ(be32(&h[56]), 40u);
    EXPECT_EQ(be32(&h[60]), 0x10u);
    // Beam 4 is recorded but never played: the processing has no such beam.
    auto v = play(card(0) + "/RECORD/R00001.DAT", PLAYBACK_MODE_FORWARD, 3);
    EXPECT_TRUE(delivered(v).empty());
    // Pings of a beam the processing has play back through the reader.
    ASSERT_TRUE(T_MMC_bOpenSonarMMCFiles());
    for (U32 i = 0; i < 3; ++i) {
        PING_DESCRIPTOR p{};
        p.Beam = 1;
        p.u8TransmitCycles = 8;
        p.u32TransmitFrequencyHertz = 200000;
        p.u32SamplePeriodMicroSeconds = 26;
        p.u32NumberOfSamples = 1000;
        p.pu8RawSonarData = samples.data();
        p.u32TimeStampMilliSeconds = 7000 + i * 40;
        T_MMC_vSaveRawDataToMMC(&p);
    }
    T_MMC_vCloseSonarMMCFiles(FALSE);
    v = play(card(0) + "/RECORD/R00002.DAT", PLAYBACK_MODE_FORWARD, 3);
    EXPECT_EQ(delivered(v), (std::vector<U32>{0, 1}));
    // Deleting all recordings removes the header and the folder.
    auto* d = new_mail<MSG_DELETE_IMAGE>(CMD_ID_DELETE_IMAGE);
    strcpy(d->FileName, "all recordings");
    send(d);
    ASSERT_TRUE(eventually([] { return T_MMC_eSaveStatus() == DELETED; }));
    EXPECT_FALSE(fs::exists(rec));
    EXPECT_FALSE(fs::exists(rec + ".DAT"));
    EXPECT_FALSE(fs::exists(card(0) + "/RECORD/R00002.DAT"));
}

// Feeds the open recording pings of `samples` bytes on beam 1 until the
// writer stops it (CSRE FALSE) or `most` pings went; the pings fed.
U32 record_until_stopped(U32 samples, U32 most, const std::function<void(U32)>& each = nullptr) {
    std::vector<U8> data(samples, 0x5A);
    H_DATABASE_bUpdateEverythingBoolean(FCID("CSRE"), TRUE, P_NORMAL, D_UNKNOWN, nullptr,
                                        DB_NO_TIMEOUT);
    BOOLEAN recording = TRUE;
    U32 i = 0;
    for (; i < most && recording; ++i) {
        if (each) each(i);
        PING_DESCRIPTOR p{};
        p.Beam = 1;
        p.u8TransmitCycles = 8;
        p.u32TransmitFrequencyHertz = 200000;
        p.u32SamplePeriodMicroSeconds = 26;
        p.u32NumberOfSamples = samples;
        p.pu8RawSonarData = data.data();
        p.u32TimeStampMilliSeconds = 1000 + i * 40;
        T_MMC_vSaveRawDataToMMC(&p);
        H_DATABASE_bFetchBoolean(FCID("CSRE"), &recording, nullptr, nullptr);
    }
    return i;
}

// A recording stops itself while its index and header still have room on
// a card that fills up: the header is whole and counts the pings the index
// holds, the card holds no more than it has room for, and the close the
// processing task makes when CSRE goes FALSE leaves the full card told.
// The ping file took the card's last block. Small pings make an index of
// an eighth of the ping file's size, which must be counted with it.
TEST(Recording, ACardThatFillsUpStopsTheRecordingWithItsHeader) {
    struct Case {
        U32 samples;
        unsigned long long blocks; // the card's size
    };
    fs::create_directories(card(0));
    start_cards();
    ASSERT_TRUE(eventually([] { return card_ready(0); }, 20000));
    for (const Case c : {Case{4000, 75}, Case{0, 640}}) {
        SCOPED_TRACE(c.samples);
        // The same card, emptied but for its profile, and of another size.
        fs::remove_all(card(0) + "/RECORD");
        std::ofstream(card(0) + ".size") << c.blocks * 4096 << "\n";
        ASSERT_TRUE(T_MMC_bOpenSonarMMCFiles());
        S32 number = 0;
        ASSERT_TRUE(H_DATABASE_bFetchS32(FCID("SFSR"), &number, nullptr, nullptr));
        const U32 fed = record_until_stopped(c.samples, 100000);
        ASSERT_LT(fed, 100000u);
        T_MMC_vCloseSonarMMCFiles(FALSE);
        EXPECT_EQ(T_MMC_eSaveStatus(), MMC_FULL);
        EXPECT_LE(card_blocks_used(0), c.blocks);
        char name[8];
        snprintf(name, sizeof name, "R%05d", static_cast<int>(number));
        const std::string rec = card(0) + "/RECORD/" + name;
        const std::vector<U8> h = read_bytes(rec + ".DAT");
        ASSERT_EQ(h.size(), 64u);
        EXPECT_EQ(be32(&h[44]), fed);
        EXPECT_EQ(read_bytes(rec + "/B001.IDX").size(), 8u * fed);
        EXPECT_EQ(read_bytes(rec + "/B001.SON").size(), (RECORD_FIXED_BYTES + c.samples) * fed);
        // It plays to its end: the reader ends a beam on its last entry.
        const std::vector<U32> played =
            delivered(play(rec + ".DAT", PLAYBACK_MODE_FORWARD, static_cast<int>(fed) + 2));
        ASSERT_EQ(played.size(), fed - 1);
        EXPECT_EQ(played.back(), fed - 2);
    }
}

// A card that something else fills while the unit records refuses the
// pings; the header then finds no room either, and the recording's files
// are removed rather than left without a header, which no review lists
// and which keep the card full.
TEST(Recording, ARecordingWhoseHeaderFindsNoRoomIsRemoved) {
    fs::create_directories(card(0));
    std::ofstream(card(0) + ".size") << 600 * 1024 << "\n";
    start_cards();
    ASSERT_TRUE(eventually([] { return card_ready(0); }, 20000));
    ASSERT_TRUE(T_MMC_bOpenSonarMMCFiles());
    record_until_stopped(4000, 1000, [](U32 i) {
        if (i == 10) std::ofstream(card(0) + "/FILLER.BIN") << std::string(600 * 1024, 'x');
    });
    T_MMC_vCloseSonarMMCFiles(FALSE);
    EXPECT_EQ(T_MMC_eSaveStatus(), MMC_WRITE_ERROR);
    EXPECT_FALSE(fs::exists(card(0) + "/RECORD/R00001.DAT"));
    EXPECT_FALSE(fs::exists(card(0) + "/RECORD/R00001"));
}

// ---- Update from card -----------------------------------------------------

std::vector<U8> update_file(const char* model, const char* version) {
    std::vector<U8> f(2048, 0xEE);
    std::vector<U8> t(512, 0);
    std::string a = std::string("model=") + model, b = std::string("version=") + version;
    memcpy(t.data(), "junk", 4);
    memcpy(t.data() + 5, a.c_str(), a.size());
    memcpy(t.data() + 6 + a.size(), b.c_str(), b.size());
    f.insert(f.end(), t.begin(), t.end());
    return f;
}

TEST(Update, TrailerStrings) {
    std::vector<U8> t(512, 0);
    char out[64];
    EXPECT_FALSE(bGetUpdateString(t.data(), "model", out)); // first byte NUL: no strings
    std::vector<U8> f = update_file("all", "7661");
    const U8* trailer = f.data() + f.size() - 512;
    ASSERT_TRUE(bGetUpdateString(trailer, "model", out));
    EXPECT_STREQ(out, "all");
    ASSERT_TRUE(bGetUpdateString(trailer, "version", out));
    EXPECT_STREQ(out, "7661");
    // A string running to the end of the trailer is not read past it.
    std::vector<U8> full(512, 'x');
    memcpy(full.data(), "model=", 6);
    EXPECT_FALSE(bGetUpdateString(full.data(), "version", out));
}

void key(U32 mask, CURSOR_POSITION cursor) {
    send(support::key_mail(support::key_change(mask, KEY_DOWN, cursor)));
}

// The unit, with an update on the card in slot one, asks twice and, with
// both answers given, ends with status 21 (20 and the slot); it never
// returns.
void confirm_update_from_slot_one() {
    write_bytes(card(1) + "/korvid.bin", update_file("all", "9999"));
    H_DATABASE_bUpdateEverythingU32(FCID("SMDL"), 289, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    start_cards();
    if (!eventually([] { return T_MMC_eReflashState() == REFLASH_WAIT_FOR_FIRST_ACKNOWLEDGE; },
                    20000))
        _exit(90);
    if (strstr(T_MMC_pcReflashMessage(), "with version 9.999 from MMC/SD card?") == nullptr)
        _exit(91);
    key(KEY_MASK_CURSOR, CURSOR_EAST); // Yes
    // The key task moves the state on; the update task words the second
    // question only after that.
    if (!eventually([] { return T_MMC_eReflashState() == REFLASH_WAIT_FOR_SECOND_ACKNOWLEDGE; }))
        _exit(92);
    if (!eventually([] {
            return strstr(T_MMC_pcReflashMessage(), "Abort software update to version 9.999") !=
                   nullptr;
        }))
        _exit(93);
    key(KEY_MASK_CURSOR, CURSOR_WEST); // No, do not abort
    L_CLOCK_Sleep(30000);
    _exit(94);
}

// The unit ends, so the update runs in a process of its own; a new one (the
// death test's thread-safe style runs this program again for it), since a
// forked copy of this one would lack the card threads an earlier test
// started here, and no card would ever be seen.
TEST(Update, ConfirmedUpdateFromSlotOneEndsWithStatus21) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string named = host_map_path("/tmp/up_fname.txt");
    fs::remove(named);
    EXPECT_EXIT(confirm_update_from_slot_one(), ::testing::ExitedWithCode(21), "");
    EXPECT_EQ(ptest::read_file(named), host_map_path("/mnt/mmc1") + "/korvid.bin");
    // The unit that starts next would take it for an update to make.
    fs::remove(named);
}

TEST(Update, DeclinedOrSameVersionLeavesTheUnitRunning) {
    H_DATABASE_bUpdateEverythingU32(FCID("SMDL"), 289, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    const U32 cur = T_MMC_u32CurrentVersion();
    char same[16];
    snprintf(same, sizeof same, "%u", cur);
    write_bytes(card(0) + "/a.BIN", update_file("all", same));
    write_bytes(card(0) + "/b.bin", update_file("K414RI", "1000"));
    write_bytes(card(0) + "/c.bin", update_file("OTHER", "1000"));
    start_cards();
    ASSERT_TRUE(eventually(
        [] { return T_MMC_eReflashState() == REFLASH_WAIT_FOR_FIRST_ACKNOWLEDGE; }, 20000));
    EXPECT_NE(strstr(T_MMC_pcReflashMessage(), "with version 1.000"), nullptr);
    key(KEY_MASK_CURSOR, CURSOR_EAST);
    ASSERT_TRUE(
        eventually([] { return T_MMC_eReflashState() == REFLASH_WAIT_FOR_SECOND_ACKNOWLEDGE; }));
    // The update task words the second question only after the key moved the state on.
    EXPECT_TRUE(eventually([] {
        return strstr(T_MMC_pcReflashMessage(), "with older version 1.000") != nullptr;
    })) << T_MMC_pcReflashMessage();
    key(KEY_MASK_EXIT, CURSOR_POSITION{});
    ASSERT_TRUE(eventually([] { return card_ready(0); }, 20000));
    EXPECT_EQ(T_MMC_eReflashState(), REFLASH_ABORT);
    EXPECT_FALSE(fs::exists(host_map_path("/tmp/up_fname.txt")));
}

TEST(Update, VersionsWithATwoDigitMajorKeepEveryDigit) {
    H_DATABASE_bUpdateEverythingU32(FCID("SMDL"), 289, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    write_bytes(card(0) + "/a.bin", update_file("all", "12345"));
    start_cards();
    ASSERT_TRUE(eventually(
        [] { return T_MMC_eReflashState() == REFLASH_WAIT_FOR_FIRST_ACKNOWLEDGE; }, 20000));
    EXPECT_NE(strstr(T_MMC_pcReflashMessage(), "with version 12.345 from MMC/SD card?"), nullptr)
        << T_MMC_pcReflashMessage();
    key(KEY_MASK_EXIT, CURSOR_POSITION{});
    EXPECT_TRUE(eventually([] { return card_ready(0); }, 20000));
}

// ---- Profile ---------------------------------------------------------------

TEST(Profile, FormatAndParseRoundTripAndRejectMalformedText) {
    MMC_PROFILE_DATA p{};
    p.numVerNumX1000 = 1000;
    strcpy(p.sVersionInfo.version, "7.660");
    strcpy(p.sVersionInfo.date, "May 1 2015");
    strcpy(p.sVersionInfo.rev, "A");
    strcpy(p.sVersionInfo.speed, "550Mhz");
    for (U32 i = 0; i < 12; ++i)
        p.u32IdVals[i] = i * 0x1111u;
    strcpy(p.PersonalizationData[0], "Owner");
    strcpy(p.PersonalizationData[2], "Boat");
    char text[600];
    int n = T_MMC_nFormatProfile(&p, text, sizeof text);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(text).substr(0, 19), "Profile:Ver.1.000\r\n");
    EXPECT_NE(std::string(text).find("SEDU;0x00001111\r\n"), std::string::npos);
    MMC_PROFILE_DATA q{};
    ASSERT_TRUE(T_MMC_bParseProfile(text, n, &q));
    EXPECT_EQ(memcmp(q.u32IdVals, p.u32IdVals, sizeof p.u32IdVals), 0);
    EXPECT_STREQ(q.PersonalizationData[2], "Boat");
    EXPECT_STREQ(q.sVersionInfo.speed, "550Mhz");
    for (const char* bad : {"", "Profile:Ver.1.000\r\n\r\n", "Profile:Ver.1.000\r\nVer.1\r\n"}) {
        EXPECT_FALSE(T_MMC_bParseProfile(bad, static_cast<int>(strlen(bad)), &q)) << bad;
    }
    std::string wrongText = std::string(text);
    wrongText.replace(wrongText.find("P2;"), 3, "P3;");
    EXPECT_FALSE(T_MMC_bParseProfile(wrongText.c_str(), static_cast<int>(wrongText.size()), &q));
}

TEST(Profile, OversizedProfileIsTreatedAsUnreadableAndReplaced) {
    fs::create_directories(card(0));
    write_bytes(card(0) + "/profile.txt", std::vector<U8>(5000, 'A'));
    start_cards();
    ASSERT_TRUE(eventually([] { return card_ready(0); }, 20000));
    EXPECT_EQ(ptest::read_file(card(0) + "/profile.txt").rfind("Profile:Ver.1.000", 0), 0u);
}

// ---- Flash chart store ------------------------------------------------------

std::string g_progress;
void observe(const char* t) {
    g_progress += std::string(t) + "\n";
}

// Each test starts from a blank store, as a fresh unit has it: no files in
// the store folder, no store device image, and a module that has not read
// the store yet.
class FlashStore : public ::testing::Test {
  protected:
    void SetUp() override {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(L_UTILS_cpGetPathnamePtr(), ec))
            fs::remove_all(e.path(), ec);
        fs::remove(U_MOVINAND_pcRawDevice(), ec);
        U_MOVINAND_vResetForTests();
        g_progress.clear();
    }
};

TEST_F(FlashStore, ControlFileParsing) {
    struct Case {
        const char* text;
        bool ok;
        MOVINAND_METHOD method;
    };
    const Case cases[] = {
        {"FILE=charts\r\nMETHOD = compare\r\nSIGNATURE=MOVINAND_SIGNATURE_RHXMAP\r\n", true,
         MOVINAND_METHOD_COMPARE},
        {"FILE=charts\nMETHOD=COPY\nSIGNATURE=S\n", true, MOVINAND_METHOD_COPY},
        {"FILE=charts\nMethod=COPY\nSIGNATURE=S\n", false, MOVINAND_METHOD_UNDEFINED},
        {"FILE=charts\nMETHOD=MOVE\nSIGNATURE=S\n", false, MOVINAND_METHOD_UNDEFINED},
        {"FILE=\nMETHOD=IMAGE\nSIGNATURE=S\n", false, MOVINAND_METHOD_UNDEFINED},
        {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\nFILE=x\nMETHOD=IMAGE\nSIGNATURE=S\n", false,
         MOVINAND_METHOD_UNDEFINED},
        {"a\nb\nc\nd\ne\nf\ng\nFILE=x\nMETHOD=IMAGE\nSIGNATURE=S\n", true, MOVINAND_METHOD_IMAGE},
    };
    const std::string path = ptest::root() + "/movinand.inf";
    for (const Case& c : cases) {
        write_bytes(path, std::vector<U8>(c.text, c.text + strlen(c.text)));
        MOVINAND_INF_DATA d{};
        EXPECT_EQ(U_MOVINAND_bParseMovinandInf(path.c_str(), &d) == TRUE, c.ok) << c.text;
        EXPECT_EQ(d.eMethod, c.method) << c.text;
        if (d.pFileName) H_MEMORY_vFree(d.pFileName);
        if (d.pSignature) H_MEMORY_vFree(d.pSignature);
    }
}

TEST_F(FlashStore, CopyCompareAndImageOnFixtures) {
    const std::string store = L_UTILS_cpGetPathnamePtr();
    const std::string cardRoot = ptest::root() + "/fixture_card";
    write_bytes(cardRoot + "/charts/a.dat", std::vector<U8>(3000, 1));
    write_bytes(cardRoot + "/charts/sub/b.dat", std::vector<U8>(10, 2));
    write_bytes(cardRoot + "/charts/empty.dat", {});
    U_MOVINAND_vSetProgressObserver(observe);
    char file[] = "charts", sig[] = "MOVINAND_SIGNATURE_DPLMAP";
    MOVINAND_INF_DATA copy{file, sig, MOVINAND_METHOD_COPY};
    ASSERT_TRUE(U_MOVINAND_bRunMethod(&copy, cardRoot.c_str()));
    EXPECT_STREQ(U_MOVINAND_pcOutcomeText(), "Directory charts was copied successfully");
    EXPECT_EQ(read_bytes(store + "/sub/b.dat").size(), 10u);
    EXPECT_EQ(U_MOVINAND_eGetMovinandState(0), MOVINAND_STATE_SHOALMARK);
    EXPECT_STREQ(U_MOVINAND_pcGetMovinandStateText(U_MOVINAND_eGetMovinandState(7)),
                 "Shoalmark Complete");

    write_bytes(store + "/extra.dat", {9}); // only in the store: not looked at
    g_progress.clear();
    MOVINAND_INF_DATA cmp{file, sig, MOVINAND_METHOD_COMPARE};
    EXPECT_TRUE(U_MOVINAND_bRunMethod(&cmp, cardRoot.c_str()));
    EXPECT_STREQ(U_MOVINAND_pcOutcomeText(), "Directory charts was compared successfully");
    EXPECT_NE(
        g_progress.find("Comparing a.dat to MoviNAND (0%)\nComparing a.dat to MoviNAND (100%)"),
        std::string::npos)
        << g_progress;
    EXPECT_NE(g_progress.find("Comparing empty.dat to MoviNAND (0%)"), std::string::npos);
    write_bytes(store + "/a.dat", std::vector<U8>(3000, 3));
    EXPECT_FALSE(U_MOVINAND_bRunMethod(&cmp, cardRoot.c_str()));
    EXPECT_STREQ(U_MOVINAND_pcOutcomeText(), "File data mismatch on compare a.dat");

    // Image of the store device up to the block holding the signature.
    std::vector<U8> dev(3u << 20, 0x11);
    memcpy(dev.data() + (1u << 20) + 5 * 16384, sig, strlen(sig));
    write_bytes(U_MOVINAND_pcRawDevice(), dev);
    char img[] = "store.img";
    MOVINAND_INF_DATA image{img, sig, MOVINAND_METHOD_IMAGE};
    g_progress.clear();
    ASSERT_TRUE(U_MOVINAND_bRunMethod(&image, cardRoot.c_str()));
    EXPECT_EQ(read_bytes(cardRoot + "/store.img").size(), (1u << 20) + 6 * 16384u);
    EXPECT_NE(
        g_progress.find("Copying MoviNAND to SD Image (0 MB)\nCopying MoviNAND to SD Image (1 MB)"),
        std::string::npos)
        << g_progress;
    // The image compares equal with the device it came from, then copies back.
    MOVINAND_INF_DATA cimg{img, sig, MOVINAND_METHOD_COMPARE};
    EXPECT_TRUE(U_MOVINAND_bRunMethod(&cimg, cardRoot.c_str()));
    EXPECT_STREQ(U_MOVINAND_pcOutcomeText(), "Image store.img was compared successfully");
    MOVINAND_INF_DATA cpimg{img, sig, MOVINAND_METHOD_COPY};
    EXPECT_TRUE(U_MOVINAND_bRunMethod(&cpimg, cardRoot.c_str()));
    EXPECT_NE(std::string(U_MOVINAND_pcProgressText()).find("Copying SD Image to MoviNAND (100%)"),
              std::string::npos);
    char missing[] = "nothing";
    MOVINAND_INF_DATA none{missing, sig, MOVINAND_METHOD_COPY};
    EXPECT_FALSE(U_MOVINAND_bRunMethod(&none, cardRoot.c_str()));
    EXPECT_STREQ(U_MOVINAND_pcOutcomeText(), "Couldn't find image/directory nothing for copy");
}

// An image of the store onto a card too small for it says the write
// failed, and the card holds no more than its size.
TEST_F(FlashStore, AnImageOntoAFullCardSaysTheWriteFailed) {
    const std::string from = ptest::root() + "/fixture_card";
    write_bytes(from + "/charts/a.dat", std::vector<U8>(3000, 1));
    char file[] = "charts", sig[] = "MOVINAND_SIGNATURE_DPLMAP";
    MOVINAND_INF_DATA copy{file, sig, MOVINAND_METHOD_COPY};
    ASSERT_TRUE(U_MOVINAND_bRunMethod(&copy, from.c_str()));
    std::vector<U8> dev(2u << 20, 0x11);
    memcpy(dev.data() + (1u << 20), sig, strlen(sig));
    write_bytes(U_MOVINAND_pcRawDevice(), dev);
    fs::create_directories(card(0));
    std::ofstream(card(0) + ".size") << 16 * 4096 << "\n";
    char img[] = "store.img";
    MOVINAND_INF_DATA image{img, sig, MOVINAND_METHOD_IMAGE};
    EXPECT_FALSE(U_MOVINAND_bRunMethod(&image, card(0).c_str()));
    EXPECT_STREQ(U_MOVINAND_pcOutcomeText(), "Write failed on imaging to store.img");
    EXPECT_LE(card_blocks_used(0), 16u);
}

TEST_F(FlashStore, BlankStoreRefusesImageAndIgnoresCompare) {
    EXPECT_EQ(U_MOVINAND_eGetMovinandState(0), MOVINAND_STATE_BLANK);
    char img[] = "x.img", sig[] = "S";
    MOVINAND_INF_DATA image{img, sig, MOVINAND_METHOD_IMAGE};
    EXPECT_FALSE(U_MOVINAND_bRunMethod(&image, ptest::root().c_str()));
    EXPECT_STREQ(U_MOVINAND_pcOutcomeText(), "Nothing to image");
    // A compare control file on a card with a blank store leaves the unit alone.
    const char* inf = "FILE=charts\nMETHOD=COMPARE\nSIGNATURE=S\n";
    write_bytes(card(0) + "/movinand.inf", std::vector<U8>(inf, inf + strlen(inf)));
    fs::create_directories(host_map_path("/mnt"));
    fs::create_symlink(card(0), host_map_path("/mnt/mmc0"));
    EXPECT_FALSE(U_MOVINAND_bUpdateMoviNAND(0));
}

TEST_F(FlashStore, NamesOffTheCardReachNothingOutsideIt) {
    // A complete store, so that IMAGE would run.
    const std::string store = L_UTILS_cpGetPathnamePtr();
    write_bytes(store + "/movinand.sig",
                {'M', 'O', 'V', 'I', 'N', 'A', 'N', 'D', '_', 'S', 'I', 'G', 'N',
                 'A', 'T', 'U', 'R', 'E', '_', 'D', 'P', 'L', 'M', 'A', 'P'});
    ASSERT_EQ(U_MOVINAND_eGetMovinandState(0), MOVINAND_STATE_SHOALMARK);
    write_bytes(U_MOVINAND_pcRawDevice(), std::vector<U8>(4096, 0x11));
    const std::string cardRoot = ptest::root() + "/offcard/card";
    const std::string victim = ptest::root() + "/offcard/victim.dat";
    const std::string folder = ptest::root() + "/offcard/folder";
    write_bytes(victim, {'k', 'e', 'e', 'p'});
    write_bytes(folder + "/secret.dat", {1, 2, 3});
    fs::create_directories(cardRoot + "/real");
    fs::create_symlink(victim, cardRoot + "/vlink");
    fs::create_symlink(folder, cardRoot + "/flink");
    char sig[] = "MOVINAND_SIGNATURE_RHXMAP";
    const std::string absolute = victim;
    const char* names[] = {"../victim.dat", "real/../../victim.dat", "..",
                           "../folder",     absolute.c_str(),        "vlink",
                           "flink",         "flink/secret.dat"};
    for (const char* name : names) {
        for (MOVINAND_METHOD m :
             {MOVINAND_METHOD_IMAGE, MOVINAND_METHOD_COPY, MOVINAND_METHOD_COMPARE}) {
            std::string n = name;
            MOVINAND_INF_DATA inf{n.data(), sig, m};
            EXPECT_FALSE(U_MOVINAND_bRunMethod(&inf, cardRoot.c_str())) << name << " " << m;
        }
        EXPECT_EQ(read_bytes(victim), (std::vector<U8>{'k', 'e', 'e', 'p'})) << name;
        EXPECT_EQ(read_bytes(folder + "/secret.dat"), (std::vector<U8>{1, 2, 3})) << name;
        EXPECT_FALSE(fs::exists(store + "/secret.dat")) << name;
        EXPECT_FALSE(fs::exists(store + "/victim.dat")) << name;
    }
    // The outcome reads as for a name the card does not hold.
    char up[] = "../victim.dat";
    MOVINAND_INF_DATA copy{up, sig, MOVINAND_METHOD_COPY};
    U_MOVINAND_bRunMethod(&copy, cardRoot.c_str());
    EXPECT_STREQ(U_MOVINAND_pcOutcomeText(),
                 "Couldn't find image/directory ../victim.dat for copy");
    // A control file that names one is ignored before the unit is taken over.
    const char* inf = "FILE=../../victim.dat\nMETHOD=IMAGE\nSIGNATURE=MOVINAND_SIGNATURE_DPLMAP\n";
    write_bytes(card(1) + "/movinand.inf", std::vector<U8>(inf, inf + strlen(inf)));
    fs::create_directories(host_map_path("/mnt"));
    fs::create_symlink(card(1), host_map_path("/mnt/mmc1"));
    EXPECT_FALSE(U_MOVINAND_bUpdateMoviNAND(1));
    EXPECT_EQ(read_bytes(victim), (std::vector<U8>{'k', 'e', 'e', 'p'}));
}

TEST_F(FlashStore, CardCopyNeverReplacesTheSettingsFilesNorFollowsLinks) {
    const std::string store = L_UTILS_cpGetPathnamePtr();
    const char* settings[] = {"nvr_entries.dat", "nvr_statbit.dat", "sonar.dat", "personal.dat"};
    for (const char* f : settings)
        write_bytes(store + "/" + f, {'m', 'i', 'n', 'e'});
    const std::string cardRoot = ptest::root() + "/settings_card";
    for (const char* f : settings)
        write_bytes(cardRoot + "/charts/" + f, std::vector<U8>(64, 0xEE));
    write_bytes(cardRoot + "/charts/a.dat", {5});
    write_bytes(cardRoot + "/charts/sub/nvr_entries.dat", {6}); // not the store's own: copied
    write_bytes(ptest::root() + "/elsewhere/x.dat", {7});
    fs::create_symlink(ptest::root() + "/elsewhere", cardRoot + "/charts/up");
    fs::create_symlink(ptest::root() + "/elsewhere/x.dat", cardRoot + "/charts/y.dat");
    char file[] = "charts", sig[] = "MOVINAND_SIGNATURE_CARTHEL";
    MOVINAND_INF_DATA copy{file, sig, MOVINAND_METHOD_COPY};
    EXPECT_TRUE(U_MOVINAND_bRunMethod(&copy, cardRoot.c_str()));
    for (const char* f : settings)
        EXPECT_EQ(read_bytes(store + "/" + f), (std::vector<U8>{'m', 'i', 'n', 'e'})) << f;
    EXPECT_EQ(read_bytes(store + "/a.dat"), std::vector<U8>{5});
    EXPECT_EQ(read_bytes(store + "/sub/nvr_entries.dat"), std::vector<U8>{6});
    EXPECT_FALSE(fs::exists(store + "/up"));
    EXPECT_FALSE(fs::exists(store + "/y.dat"));
}

TEST_F(FlashStore, ImageCopyLeavesTheSignatureSoTheNextStartCopiesNoMore) {
    const std::string store = L_UTILS_cpGetPathnamePtr();
    write_bytes(card(0) + "/store.img", std::vector<U8>(5000, 0x42));
    const char* inf = "FILE=store.img\nMETHOD=COPY\nSIGNATURE=MOVINAND_SIGNATURE_RHXMAP\n";
    write_bytes(card(0) + "/movinand.inf", std::vector<U8>(inf, inf + strlen(inf)));
    fs::create_directories(host_map_path("/dev")); // where the device image lies
    char file[] = "store.img", sig[] = "MOVINAND_SIGNATURE_RHXMAP";
    MOVINAND_INF_DATA copy{file, sig, MOVINAND_METHOD_COPY};
    ASSERT_TRUE(U_MOVINAND_bRunMethod(&copy, card(0).c_str()));
    EXPECT_EQ(read_bytes(U_MOVINAND_pcRawDevice()), std::vector<U8>(5000, 0x42));
    const std::vector<U8> written = read_bytes(store + "/movinand.sig");
    ASSERT_EQ(std::string(written.begin(), written.end()), sig);
    // The unit restarts after the copy; with the card still in, the same
    // control file now finds its signature and leaves the unit alone.
    fs::create_directories(host_map_path("/mnt"));
    fs::create_symlink(card(0), host_map_path("/mnt/mmc0"));
    EXPECT_FALSE(U_MOVINAND_bUpdateMoviNAND(0));
}

TEST_F(FlashStore, FailedCopyShowsItsErrorInsteadOfResetting) {
    // The card's file meets a folder of the same name in the store: the copy
    // fails. A reset would meet the same card at the next start.
    const std::string store = L_UTILS_cpGetPathnamePtr();
    fs::create_directories(store + "/a.dat");
    write_bytes(card(1) + "/charts/a.dat", {1});
    const char* inf = "FILE=charts\nMETHOD=COPY\nSIGNATURE=MOVINAND_SIGNATURE_RHXMAP\n";
    write_bytes(card(1) + "/movinand.inf", std::vector<U8>(inf, inf + strlen(inf)));
    fs::create_directories(host_map_path("/mnt"));
    fs::create_symlink(card(1), host_map_path("/mnt/mmc1"));
    const std::string log = ptest::root() + "/failed_copy.log";
    fflush(nullptr);
    const pid_t pid = support::fork_tied();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (!freopen(log.c_str(), "w", stdout)) _exit(126);
        U_MOVINAND_bUpdateMoviNAND(1);
        _exit(95); // never returns once it started
    }
    const bool shown = eventually(
        [&] { return ptest::read_file(log).find("ERROR: ") != std::string::npos; }, 30000);
    // The error screen stays ten seconds; a reset would end the process then.
    int status = 0;
    // Held for a fixed span: the reset would come from the unit's own ten
    // seconds, which a loaded machine does not lengthen.
    const bool ended =
        !support::holds_for([&] { return waitpid(pid, &status, WNOHANG) != pid; }, 20000);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    EXPECT_TRUE(shown) << ptest::read_file(log);
    EXPECT_FALSE(ended) << "exit status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

TEST_F(FlashStore, RawDeviceOnlyUnderARootOrWhenConfigured) {
    EXPECT_EQ(movinand_raw_device("", nullptr), "");
    EXPECT_EQ(movinand_raw_device("", ""), "");
    EXPECT_EQ(movinand_raw_device("", "/srv/store.img"), "/srv/store.img");
    EXPECT_EQ(movinand_raw_device("/r", nullptr), "/r/dev/mmcblk0");
    EXPECT_EQ(movinand_raw_device("/r", "/srv/store.img"), "/srv/store.img");
    EXPECT_EQ(std::string(U_MOVINAND_pcRawDevice()), host_map_path("/dev/mmcblk0"));
}

} // namespace test_cards

namespace test_cards {

// Random bytes where a card file is expected: every reader gives up cleanly.
TEST(CardInput, RandomBytesAreRejectedWithoutHarm) {
    unsigned seed = 12345;
    auto rnd = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<U8>(seed >> 16);
    };
    auto bytes = [&](size_t n) {
        std::vector<U8> v(n);
        for (U8& b : v)
            b = rnd();
        return v;
    };
    const std::string dir = ptest::root() + "/rnd";
    std::vector<U8> samples(RECORD_MAX_SAMPLES);
    Screen s;
    U32 latest = 1;
    for (int round = 0; round < 40; ++round) {
        // Profile text: some rounds start like a real profile.
        std::vector<U8> t = bytes(static_cast<size_t>(rnd()) * 2);
        if (round % 2) {
            const char* head = "Profile:Ver.1.000\r\nVer.1;Dat.2\r\n";
            t.insert(t.begin(), head, head + strlen(head));
        }
        MMC_PROFILE_DATA p{};
        T_MMC_bParseProfile(reinterpret_cast<const char*>(t.data()), static_cast<int>(t.size()),
                            &p);
        // Control file.
        write_bytes(dir + "/movinand.inf", bytes(600));
        MOVINAND_INF_DATA d{};
        if (U_MOVINAND_bParseMovinandInf((dir + "/movinand.inf").c_str(), &d)) {
            H_MEMORY_vFree(d.pFileName);
            H_MEMORY_vFree(d.pSignature);
        }
        // Update trailer.
        std::vector<U8> tr = bytes(512);
        char out[64];
        bGetUpdateString(tr.data(), "model", out);
        // Recording files.
        write_bytes(dir + "/R00001/B000.SON", bytes(3000));
        write_bytes(dir + "/R00001/B000.IDX", bytes(static_cast<size_t>(rnd()) % 64));
        if (T_MMC_bOpenPlaybackFile(TRUE, (dir + "/R00001.DAT").c_str())) {
            BOOLEAN seek = FALSE;
            for (int i = 0; i < 20; ++i) {
                PING_DESCRIPTOR ping{};
                ping.pu8RawSonarData = samples.data();
                S32 delay = 0;
                T_MMC_u32ReadPingFromMMC(&ping, &delay, PLAYBACK_MODE_FORWARD, &seek);
                EXPECT_LE(ping.u32NumberOfSamples, RECORD_MAX_SAMPLES);
            }
            T_MMC_bOpenPlaybackFile(FALSE, nullptr);
        }
        // A picture with a valid header and garbage after it.
        std::vector<U8> png = png_of(800, 2, std::vector<U8>(10, 0));
        png.resize(33);
        std::vector<U8> tail = bytes(4000);
        png.insert(png.end(), tail.begin(), tail.end());
        write_bytes(dir + "/p.png", png);
        T_MMC_vReadBMP16(U_UTILS_strdup((dir + "/p.png").c_str()), &s.bm, 1, &latest);
        EXPECT_EQ(T_MMC_eSaveStatus(), FAILURE);
    }
}

} // namespace test_cards
