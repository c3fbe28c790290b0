#include "orbits/rinex_eph_loader.h"

#include "orbits/eph_convert.h"
#include "rinex/nav_reader.h"

namespace orbits {

void RtkRinexEphLoader::onHeader(const rinex::NavHeader& header) {
    // Each file brings its own corrections; none is carried from an earlier file.
    glutA0_ = 0;
    glgpA0_ = 0;
    for (const rinex::TimeSysCorr& c : header.timeSystemCorrections) {
        if (c.nameView() == "GLUT") glutA0_ = c.a0;
        else if (c.nameView() == "GLGP") glgpA0_ = c.a0;
    }
}

void RtkRinexEphLoader::onRecord(const rinex::NavData& record) {
    if (!manager_) return;
    bool converted = true;
    switch (record.system) {
        case 'G':
        case 'J': {
            GpsEphData e;
            if ((converted = convertGpsEph(record, e))) manager_->addGps(record.prn, e);
            break;
        }
        case 'R': {
            GlnEphData e;
            if ((converted = convertGlnEph(record, e))) {
                e.tauC = glutA0_;
                manager_->addGln(record.prn, e);
            }
            break;
        }
        case 'E': {
            GalEphData e;
            if ((converted = convertGalEph(record, e))) manager_->addGal(record.prn, e);
            break;
        }
        case 'C': {
            BdsEphData e;
            if ((converted = convertBdsEph(record, e))) manager_->addBds(record.prn, e);
            break;
        }
        case 'S': {
            SbasEphData e;
            if ((converted = convertSbasEph(record, e))) manager_->addSbas(record.prn, e);
            break;
        }
        case 'I': {
            IrnssEphData e;
            if ((converted = convertIrnssEph(record, e))) manager_->addIrnss(record.prn, e);
            break;
        }
        default: break;
    }
    if (!converted) ++refused_;
}

}  // namespace orbits
