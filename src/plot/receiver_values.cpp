#include "plot/receiver_values.h"

#include <bit>
#include <cmath>

#include "decoders/nmea/nmea_conversion.h"
#include "decoders/ubx/ubx_maps.h"
#include "model/data_type_ids.h"
#include "plot/area_context.h"
#include "plot/plot_filters.h"
#include "plot/receiver_value_parts.h"
#include "plot/series_steps.h"

namespace plot {

namespace DT = model::DataType;
using model::SourceType::kNmea;
using model::SourceType::kRtcm3;
using model::SourceType::kUblox;

namespace {

bool within(i32 id, i32 first, i32 last) { return id >= first && id <= last; }

// The format whose message blob holds the field of `id`; the kinds mean
// other records in each format, so no other channel has the value.
model::SourceTypeCode blobFormatOf(i32 id) {
    if (within(id, 310, 383)) return kRtcm3;
    if (within(id, 489, 639)) return kUblox;
    if (within(id, 738, 792)) return kNmea;
    return model::SourceType::kUnknown;
}

std::optional<f64> blobFieldValue(const model::EpochRecord& epoch, i32 id, model::SourceTypeCode source) {
    const model::SourceTypeCode format = blobFormatOf(id);
    if (format == model::SourceType::kUnknown || format != source) return std::nullopt;
    const std::span<const u8> blob = epoch.blobBytes();
    if (format == kRtcm3) return receiver::rtcmBlobValue(blob, id);
    return format == kUblox ? receiver::ubxBlobValue(blob, id) : receiver::nmeaBlobValue(blob, id);
}

std::optional<f64> anyValue(const model::EpochRecord& epoch, i32 id, model::SourceTypeCode source,
                            const model::GeneralSettings& settings) {
    if (within(id, DT::kHeadingAvailable, DT::kHeadingSvUsedTotal))
        return receiver::headingValue(epoch.heading.get(), id);
    if (within(id, DT::kNumSatUsedInRtk, DT::kNumGpsTracked - 1)) return receiver::satClassValue(epoch, id);
    if (id == DT::kRtcm3MessageBytes || id == DT::kUbxMessageBytes) return epoch.blobBytes().size();
    if (id > DT::kRtcm3MessageBytes) return blobFieldValue(epoch, id, source);
    return receiver::epochRecordValue(epoch, id, settings);
}

// Ids 214-217: the measurement-flag bit counted.
u8 measuredFlag(i32 id) {
    switch (id) {
        case DT::kNumCodeMeasurements: return model::SignalFlags::kCode;
        case DT::kNumPhaseMeasurements: return model::SignalFlags::kPhase;
        case DT::kNumDopplerMeasurements: return model::SignalFlags::kDoppler;
        default: return model::SignalFlags::kSnr;
    }
}

bool stepOver(std::optional<std::size_t> size, std::span<const u8>& rest, std::size_t& consumed) {
    if (!size || *size > rest.size()) return false;
    rest = rest.subspan(*size);
    consumed += *size + 1;
    return true;
}

}  // namespace

std::optional<f64> epochBlobValue(const model::EpochRecord* epoch, i32 id, model::SourceTypeCode source,
                                  const model::GeneralSettings& settings) {
    if (!epoch) return std::nullopt;
    const std::optional<f64> v = anyValue(*epoch, id, source, settings);
    if (v && !std::isfinite(*v)) return std::nullopt;
    return v;
}

// Every signal of a selected, unfiltered satellite whose slot is selected,
// the first of its slot only. Id 213 (SNR20 average) has no source: none.
std::optional<f64> measCountValue(const AreaContext& ctx, const model::EpochRecord* epoch, i32 id) {
    if (!epoch || !isMeasCountId(id) || id == DT::kAverageSnr20) return std::nullopt;
    const SatSigSelection& selection = ctx.selection;
    const u8 flag = measuredFlag(id);
    f64 snrSum = 0;
    i32 count = 0;
    for (const model::SatEntry& sat : epoch->satellites()) {
        if (!selection.satSelected(sat.system, sat.prn) || ctx.rejectsSat(&sat)) continue;
        for (const model::SignalEntry& sig : sat.signalSpan()) {
            if (!selection.signalSelected(sat.system, sig.slot) || signalOf(sat, sig.slot) != &sig) continue;
            if (id != DT::kAverageSnr) {
                count += (sig.flags & flag) ? 1 : 0;
            } else if (sig.snr > 0) {
                snrSum += sig.snr;
                ++count;
            }
        }
    }
    if (id != DT::kAverageSnr) return count;
    if (count == 0) return std::nullopt;
    const f64 mean = snrSum / count;
    return std::isfinite(mean) ? std::optional<f64>(mean) : std::nullopt;
}

std::optional<f64> receiverSeriesValue(const AreaContext& ctx, const model::EpochRecord* epoch, i32 id,
                                       model::SourceTypeCode source) {
    if (isMeasCountId(id)) return measCountValue(ctx, epoch, id);
    return epochBlobValue(epoch, id, source, ctx.ws.settings);
}

bool nextNmeaBlobRecord(u8 kind, std::span<const u8>& rest, std::size_t& consumed) {
    return stepOver(decoders::nmeaBlobRecordSize(kind, rest), rest, consumed);
}

bool nextUbxBlobRecord(u8 kind, std::span<const u8>& rest, std::size_t& consumed) {
    return stepOver(decoders::ubxBlobRecordSize(kind, rest), rest, consumed);
}

namespace receiver {

std::optional<f64> readRaw(std::span<const u8> record, std::size_t offset, FieldType type) {
    static constexpr std::size_t kWidth[] = {1, 1, 2, 2, 4, 4, 4, 8};
    const std::size_t width = kWidth[static_cast<std::size_t>(type)];
    if (offset + width > record.size()) return std::nullopt;
    u64 bits = 0;
    for (std::size_t i = width; i-- > 0;) bits = bits << 8 | record[offset + i];
    switch (type) {
        case FieldType::kU8:
        case FieldType::kU16:
        case FieldType::kU32: return static_cast<f64>(bits);
        case FieldType::kI8: return static_cast<i8>(bits);
        case FieldType::kI16: return static_cast<i16>(bits);
        case FieldType::kI32: return static_cast<i32>(bits);
        case FieldType::kF32: return std::bit_cast<f32>(static_cast<u32>(bits));
        case FieldType::kF64: return std::bit_cast<f64>(bits);
    }
    return std::nullopt;
}

std::optional<f64> readField(std::span<const u8> record, const BlobField& field) {
    if (field.mask != 0) {
        const std::optional<f64> mask = readRaw(record, 0, FieldType::kU32);
        if (!mask || (static_cast<u32>(*mask) & field.mask) == 0) return std::nullopt;
    }
    const std::optional<f64> raw = readRaw(record, field.offset, field.type);
    if (!raw) return std::nullopt;
    if (field.bits > 0) return (static_cast<u32>(*raw) >> field.shift) & ((1u << field.bits) - 1u);
    return field.scale == 1.0 ? *raw : *raw * field.scale;
}

}  // namespace receiver

}  // namespace plot
