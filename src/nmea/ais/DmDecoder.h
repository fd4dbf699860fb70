// A latitude or longitude of an AIS report (1/10000 minute) as whole degrees
// and minutes.
#pragma once

#include <cstdlib>

class DmDecoder {
  public:
    void Init(long raw) {
        positive = raw > 0;
        const double total = static_cast<double>(std::labs(raw)) * 0.0001;
        degrees = static_cast<int>(total / 60.0);
        minutes = total - degrees * 60.0;
    }

    // Degrees with the sign of the raw value (0 counts as not positive).
    double Degrees() const {
        const double d = degrees + minutes / 60.0;
        return positive ? d : -d;
    }

    double minutes = 0.0;
    int degrees = 0;
    bool positive = false;
};
