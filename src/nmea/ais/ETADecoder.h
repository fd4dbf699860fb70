// The 20-bit estimated time of arrival of a static report: month (bits 16 to
// 19), day (11 to 15), hour (6 to 10), minute (0 to 5).
#pragma once

class ETADecoder {
  public:
    void Init(long raw) {
        minute = static_cast<int>(raw & 0x3F);
        hour = static_cast<int>((raw >> 6) & 0x1F);
        day = static_cast<int>((raw >> 11) & 0x1F);
        month = static_cast<int>((raw >> 16) & 0x0F);
    }

    int minute = 0;
    int hour = 0;
    int day = 0;
    int month = 0;
};
