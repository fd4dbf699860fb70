// The 30-bit ship dimension of a static report: to bow (bits 21 to 29), to
// stern (12 to 20), to port (6 to 11), to starboard (0 to 5), in metres
// from the position reference.
#pragma once

class PosDimDecoder {
  public:
    void Init(long raw) {
        starboard = static_cast<int>(raw & 0x3F);
        port = static_cast<int>((raw >> 6) & 0x3F);
        stern = static_cast<int>((raw >> 12) & 0x1FF);
        bow = static_cast<int>((raw >> 21) & 0x1FF);
    }

    int port = 0;
    int starboard = 0;
    int bow = 0;
    int stern = 0;
};
