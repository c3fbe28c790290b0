#pragma once
// NMEA 0183 logs of GGA sentences one second apart from 10:00:00: a fix of
// quality 1 at 48 07.038 N 11 31.000 E where `fixes` says so, else a
// sentence of quality 0 (no solution) with empty position fields.

#include <cstdio>
#include <string>
#include <vector>

#include "support/odd_start_logs.h"

namespace testsupport {

inline std::string ggaLog(const std::vector<bool>& fixes) {
    std::string text;
    char content[128], line[160];
    for (std::size_t k = 0; k < fixes.size(); ++k) {
        std::snprintf(content, sizeof content,
                      fixes[k] ? "GPGGA,1000%02zu.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"
                               : "GPGGA,1000%02zu.00,,,,,0,00,99.99,,,,,,",
                      k % 60);
        std::snprintf(line, sizeof line, "$%s*%02X\r\n", content, oddstart::nmeaChecksum(content));
        text += line;
    }
    return text;
}

}  // namespace testsupport
