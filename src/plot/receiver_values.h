#pragma once
// Receiver-level series values: the one number per channel and epoch that a
// receiver-level plot draws. Positions, DOPs, velocities, clock, satellite
// counts, the heading record, and the fields of the NMEA, UBX and RTCM 3
// records kept in the epoch's message blob. The blob's kinds mean other
// records in each format, so a field is read only from a channel of its
// format (`source`).
//
// No value (nullopt) is a missing sample, never an error; a value that is
// not finite is no value. Nothing keeps state; the settings are read at
// each call.

#include <cstddef>
#include <optional>
#include <span>

#include "model/epoch.h"
#include "model/project.h"
#include "model/source_type.h"
#include "plot/plot_records.h"

namespace plot {

struct AreaContext;

// Ids 212-217 (average SNR and measurement counts) depend on the area's
// selection and go to measCountValue; every other receiver-level id to
// epochBlobValue.
constexpr bool isMeasCountId(i32 id) { return id >= 212 && id <= 217; }

// The value of receiver-level id `id` for the epoch of a channel of input
// format `source`. A null epoch gives none.
std::optional<f64> epochBlobValue(const model::EpochRecord* epoch, i32 id, model::SourceTypeCode source,
                                  const model::GeneralSettings& settings);

// Ids 212-217 over the satellites and signals that the area of the context
// draws, skipping satellites the satellite filter rejects.
std::optional<f64> measCountValue(const AreaContext& ctx, const model::EpochRecord* epoch, i32 id);

// One of the two above by the id, with the settings of the context's workspace.
std::optional<f64> receiverSeriesValue(const AreaContext& ctx, const model::EpochRecord* epoch, i32 id,
                                       model::SourceTypeCode source);

// Steps over the record of `kind` at the start of `rest` (the bytes after the
// kind byte): `rest` moves past it and `consumed` grows by its size + 1.
// False, with nothing moved, for a kind the format does not know or a
// record that reaches past the blob.
bool nextNmeaBlobRecord(u8 kind, std::span<const u8>& rest, std::size_t& consumed);
bool nextUbxBlobRecord(u8 kind, std::span<const u8>& rest, std::size_t& consumed);

}  // namespace plot
