#pragma once
// The project record (the inputs of a project and their options) and the
// block of general settings that every channel keeps a copy of.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "model/fixed_text.h"
#include "model/gnss_ids.h"
#include "model/layer_object.h"
#include "model/source_type.h"

namespace model {

// One input of the project.
struct InputEntry {
    FixedText<512> path{};         // at most 511 characters
    FixedText<64> channelName{};   // at most 63 characters
    SourceTypeCode sourceType = 0; // SourceType::kAuto asks for detection

    std::string_view pathText() const { return fixedText(path); }
    std::string_view channelNameText() const { return fixedText(channelName); }
};

inline constexpr int kMaxInputs = kChannelCount;

// Reference-position sources of the offsets.
namespace ReferenceSource {
inline constexpr u8 kNone = 0;
inline constexpr u8 kMeanPosition = 1;
inline constexpr u8 kUserPoint = 3;
}  // namespace ReferenceSource

// The project: up to six inputs, input i loaded into channel i.
struct ProcessingJob {
    u8 inputCount = 0;  // 0 = no project
    std::array<InputEntry, kMaxInputs> inputs{};
    u32 syncLess = 0;   // 0: epoch index on a time grid; else by epoch position, no gap epochs
    u8 referenceSource = ReferenceSource::kMeanPosition;
    std::array<f64, 3> referencePosition{};  // latitude, longitude (rad), height (m)
    // One flag per SourceType code: 1 = the code may be loaded.
    std::array<i32, SourceType::kCount> sourceTypeEnabled = allEnabled();
    // Folder in which the RINEX problem log "rinex_issues.txt" is appended
    // (the program's home folder); empty: no log is written.
    std::string issueFolder;

    bool isSourceTypeEnabled(int code) const {
        return code >= 0 && code < SourceType::kCount && sourceTypeEnabled[static_cast<std::size_t>(code)] == 1;
    }

    static constexpr std::array<i32, SourceType::kCount> allEnabled() {
        std::array<i32, SourceType::kCount> flags{};
        flags.fill(1);
        return flags;
    }
};

// The project's navigation files once loaded: their ephemerides (an
// orbits::SvEphManager, held here for the orbits layer; empty without
// files), how many of the files read, and whether the loading already
// reckoned the orbits of every indexed epoch from them.
struct LoadedNavigation {
    LayerObject ephemerides;
    u32 fileCount = 0;
    bool orbitsReckoned = false;
};

// The project record as the view resets it: everything zero, every source
// type enabled (reference source 0 until a project is loaded).
inline void resetProcessingJob(ProcessingJob& job) {
    job = ProcessingJob{};
    job.referenceSource = ReferenceSource::kNone;
    job.sourceTypeEnabled = ProcessingJob::allEnabled();
}

// The general settings block; member names are the settings' own (registry
// value) names. Initial values are the defaults; the application sets
// USE_CALC_ELAZ_CHECK to 2 at start-up.
struct GeneralSettings {
    u8 UTC_LEGEND_CHECK = 0;
    u8 ORBITS_CALC_CHECK = 0;
    u8 SA_POSITION_CALC_CHECK = 0;
    u8 USE_CALC_ELAZ_CHECK = 0;
    u8 PDB_CHECK = 0;
    u8 USE_CALC_CLOCK_CHECK = 0;
    u8 BIG_FONT_CHECK = 0;
    u8 EPH_ALM_SV_CHECK = 0;
    u32 XSIG_CHECK = 0;  // 1: appendEpoch merges component signals into combined slots
    u32 CODE_PHASE_METER_CHECK = 0;
    u32 PHASE_PHASE_CYCLE_CHECK = 0;
    u32 CLOKS_METER_CHECK = 0;
    u32 PHASEDD_MM_CHECK = 0;
    u32 MATH_FULL_DERIVATIVES = 0;
    u32 TPS_AGE_COR_SOURCE = 0;
    u32 PHASEDD_GLOBIAS_CHECK = 0;
    u8 INVERT_TPS_DOPPLER_CHECK = 0;
    u32 MP_MOVAVER = 900;  // s
    FixedText<512> TPS_SKIP{};
    u8 PLOT_REF_ID = 0;
    u32 MATH_MA = 50;
    u8 MATH_DERIVATIVE_ORDER = 2;
};
// XSIG_CHECK is the third 32-bit word of the block.
static_assert(offsetof(GeneralSettings, XSIG_CHECK) == 8);

}  // namespace model
