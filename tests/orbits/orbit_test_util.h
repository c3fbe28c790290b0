#pragma once
// Helpers of the orbit tests: times in the GNSS scales and sample records.

#include <cmath>

#include "model/time_scales.h"
#include "orbits/eph_records.h"

namespace orbittest {

// Date and time whose scale week/second (from `epoch`) is given; week counts
// from the epoch without rollover.
inline util::DateTime timeFromWeek(const util::Date& epoch, int week, double seconds) {
    const int day = static_cast<int>(std::floor(seconds / 86400.0));
    const double sod = seconds - day * 86400.0;
    return util::DateTime::fromDateAndTime(epoch.plusDays(week * 7 + day), util::TimeOfDay::fromSeconds(sod));
}
inline util::DateTime gpsTime(int week, double seconds) { return timeFromWeek(util::GpsEpochDate, week, seconds); }
inline util::DateTime bdtTime(int week, double seconds) { return timeFromWeek(util::BdtEpochDate, week, seconds); }
inline util::DateTime gstTime(int week, double seconds) { return timeFromWeek(util::GstEpochDate, week, seconds); }

inline util::DateTime dateTime(int y, int mo, int d, int h, int mi, double s) {
    return util::DateTime::fromDateAndTime(util::Date(y, mo, d), util::TimeOfDay(h, mi, s));
}

// GPS PRN 1 of brdc1820.10n (2010-07-01 00:00, GPS week 1590), as broadcast.
inline orbits::GpsEphData gpsPrn1() {
    orbits::GpsEphData r;
    r.toc = 345600;
    r.af0 = -0.136290676892e-03;
    r.af1 = -0.397903932026e-11;
    r.af2 = 0;
    r.IODE = 63;
    r.Crs = -0.897500000000e+02;
    r.deltaN = 0.468055210664e-08;
    r.M0 = -0.307674634178e+01;
    r.Cuc = -0.476092100143e-05;
    r.e = 0.483528291807e-02;
    r.Cus = 0.545941293240e-05;
    r.sqrtA = 0.515480139732e+04;
    r.toe = 345600;
    r.Cic = 0.558793544769e-08;
    r.Omega0 = 0.292603518708e+01;
    r.Cis = -0.931322574615e-07;
    r.i0 = 0.965451250348e+00;
    r.Crc = 0.278437500000e+03;
    r.omega = 0.884778937154e+00;
    r.OmegaDot = -0.813998192006e-08;
    r.IDOT = -0.171792870148e-09;
    r.L2codes = 1;
    r.week = 1590 % 1024;
    r.URA = 0;
    r.health = 0;
    r.TGD = -0.190921127796e-07;
    r.IODC = 63;
    r.ttx = 341670;
    r.fitInterval = 0;
    return r;
}

}  // namespace orbittest
