#pragma once
// The numbered data types (ids 0..854): their labels and how each is plotted
// and shown. Every layer that fills, offers, plots or reports a value names it
// by its id.

#include <optional>
#include <span>
#include <string_view>

#include "model/gnss_ids.h"

namespace model {

// One label row. Rows are in their historical order, not sorted by id; the
// table ends with the row {0, 0, "?", "?"}.
struct DataTypeCatalogRow {
    i32 id = 0;
    i32 labelFlags = 0;           // six bits read by the plotting together with the labels
    std::string_view shortLabel;  // name where space is short, often empty
    std::string_view longLabel;   // name of the data type in the user interface
};

// One properties row: covers firstId only when lastId is 0, else
// firstId..lastId inclusive.
struct DataTypePropertiesRow {
    u16 firstId = 0;
    u16 lastId = 0;
    u8 plotKind = 0;
    u8 decimals = 0;   // digits after the point when a value is shown
    u8 plottable = 0;  // 1 when it can be plotted
};

// Plot kinds of the properties rows.
namespace PlotKind {
inline constexpr u8 kTimeSeries = 0;           // epoch value against time
inline constexpr u8 kPositionType = 1;
inline constexpr u8 kSignalSeries = 2;         // per satellite and signal against time
inline constexpr u8 kVsElevationAzimuth = 5;   // value against elevation or azimuth
inline constexpr u8 kSkyPlot = 6;              // sky plot of a value
inline constexpr u8 kSkyMultipath = 7;         // sky plot of multipath
inline constexpr u8 kMultipathVsElevation = 8;
inline constexpr u8 kHorizontalScatter = 9;
inline constexpr u8 kUtmScatter = 10;
inline constexpr u8 kSingleDifference = 11;
inline constexpr u8 kDoubleDifference = 12;
inline constexpr u8 kReserved13 = 13;
inline constexpr u8 kCount = 14;  // kinds 0..13; every properties row holds one of them
}  // namespace PlotKind

inline constexpr int kDataTypeCatalogRows = 417;     // without the end row
inline constexpr int kDataTypePropertiesRows = 469;
inline constexpr u8 kNoDataTypeClass = 255;          // dataTypeClass of an id without properties

// The whole catalogue, end row included (kDataTypeCatalogRows + 1 rows).
std::span<const DataTypeCatalogRow> dataTypeCatalog();
std::span<const DataTypePropertiesRow> dataTypeProperties();

// First catalogue row with this id, or nullptr (id 0 never has one).
const DataTypeCatalogRow* findCatalogRow(i32 id);
// First properties row that covers the id, or nullptr.
const DataTypePropertiesRow* findDataTypeProperties(i32 id);

// Short label of the id; none when the catalogue has no row for it.
std::optional<std::string_view> catalogLabel(i32 id);
// Display decimals of the id; kNoDataTypeClass when it has no properties.
u8 dataTypeClass(i32 id);
// 1 when the id can be plotted, 0 otherwise or without properties.
u8 dataTypePlottable(i32 id);
// True for sky plots and position scatters (kinds 6, 7, 9, 10).
bool dataTypeIsMapPlot(i32 id);
// 2 for values combining two signals of a satellite, 1 for double
// differences (two satellites), 0 otherwise.
u8 dataTypePairKind(i32 id);

}  // namespace model
