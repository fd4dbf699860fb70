// radarimage REC OUT.pgm: runs the records of a radar recording through the
// radar image task's queueing (unpacking whenever the next packet would not
// fit the queue, and at the end) and its polar to cartesian conversion, and
// writes the picture as a binary PGM of 1024 x 1024 with maxval 15: pixel
// (x, y) is picture byte [x][1023 - y], so the ship's head is up.
//
// A record that does not start with "CRDR", or a short one at the end, ends
// the reading; a record the queue refuses (a data length outside 44 to 4272,
// no sweeps) changes nothing. Exit status 0, or 1 with a message.
#include "radar/image/radar_image.h"

#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: radarimage RECORDING OUT.pgm\n");
        return 1;
    }
    std::FILE* in = std::fopen(argv[1], "rb");
    if (!in) {
        std::perror(argv[1]);
        return 1;
    }
    auto raw = std::make_unique<RADAR_RAW_DATA_STRUCT>();
    auto image = std::make_unique<RADAR_IMAGE_DATA_STRUCT>();
    auto mail = std::make_unique<MSG_RADAR_DATA>();
    std::memset(raw.get(), 0, sizeof *raw);
    std::memset(image.get(), 0, sizeof *image);
    U8 record[RADAR_RECORD_SIZE];
    long records = 0, refused = 0;
    while (std::fread(record, 1, sizeof record, in) == sizeof record) {
        if (!radar_record_decode(record, sizeof record, mail.get())) break;
        ++records;
        const U64 sweeps = mail->u32SweepsPerPacket;
        if (raw->s32Line + sweeps > RADAR_SPOKES) radar_unpack(raw.get());
        const RadarQueueResult r = radar_queue_packet(raw.get(), mail.get());
        if (r == RadarQueueResult::Refused || r == RadarQueueResult::NoSweeps) ++refused;
    }
    std::fclose(in);
    radar_unpack(raw.get());
    radar_prepare_image(raw.get(), image.get());

    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out) {
        std::perror(argv[2]);
        return 1;
    }
    std::fprintf(out, "P5\n%u %u\n15\n", RADAR_IMAGE_SIDE, RADAR_IMAGE_SIDE);
    U8 row[RADAR_IMAGE_SIDE];
    for (U32 y = 0; y < RADAR_IMAGE_SIDE; ++y) {
        for (U32 x = 0; x < RADAR_IMAGE_SIDE; ++x)
            row[x] = image->u8ImageLayout[x][RADAR_IMAGE_SIDE - 1 - y];
        std::fwrite(row, 1, sizeof row, out);
    }
    const bool ok = std::fclose(out) == 0;
    std::fprintf(stderr, "radarimage: %ld records, %ld refused\n", records, refused);
    return ok ? 0 : 1;
}
