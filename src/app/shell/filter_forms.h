#pragma once
// The rules of the Positions Filter and the Satellite Filter without their
// widgets: what the controls show at the opening, what each click changes,
// and Apply's reading and checks. A form is the state of a dialog's
// controls; the widgets copy it in and out around each rule.

#include <array>
#include <string>
#include <string_view>

#include "app/shell/view_dialog_fields.h"

namespace shell {

inline constexpr std::string_view kBadAgeText = "Incorrect 'Age of Corrections' value";
inline constexpr std::string_view kBadSvText = "Incorrect 'GPS SV NUM' value";
inline constexpr std::string_view kBadSnrText = "Incorrect 'Mean SNR' value";
inline constexpr std::string_view kBadElevationText = "Incorrect data. MAX elevation is >= MIN.";
inline constexpr std::string_view kFilterErrorCaption = "ERROR";
inline constexpr model::f32 kMaxMeanSnr = 100.0f;

// The position types that have a check box in the Positions Filter.
inline constexpr std::array<int, 8> kFilterTypeBoxes = {0, 1, 2, 3, 4, 5, 8, 19};
bool hasFilterTypeBox(int type);

// The Positions Filter's controls.
struct PositionsFilterForm {
    std::array<bool, kFilterTypeCount> typeChecked{};  // types without a box stay false
    std::array<bool, kFilterTypeCount> typeEnabled{};
    bool unselectAll = false;  // "Unselect All"
    bool unselectAllEnabled = false;
    bool positionTypes = false;  // "Position types"
    bool age = false;            // "Age of Corrections"
    bool sv = false;             // "SV Tracked"
    bool snr = false;            // "Mean GPS SNR"
    bool ageEditEnabled = false;
    bool svEditEnabled = false;
    bool snrEditEnabled = false;
    std::string ageText;
    std::string svText;
    std::string snrText;
};

// The opening: checks from the tick flags and switches, a type box enabled
// while the type switch is on and the type present, each edit enabled with
// its switch, the edits holding the texts last typed.
PositionsFilterForm openPositionsFilter(const PositionsFilterFields& fields);

// "Position types": the switch follows the check; the type boxes and
// "Unselect All" are enabled by it.
void clickPositionTypes(PositionsFilterFields& fields, PositionsFilterForm& form);
// "Unselect All": every present type box gets the opposite of its check.
void clickUnselectAll(const PositionsFilterFields& fields, PositionsFilterForm& form);
// "Age of Corrections", "SV Tracked", "Mean GPS SNR": the switch follows the
// check and enables the edit.
void clickAgeOfCorrections(PositionsFilterFields& fields, PositionsFilterForm& form);
void clickSvTracked(PositionsFilterFields& fields, PositionsFilterForm& form);
void clickMeanSnr(PositionsFilterFields& fields, PositionsFilterForm& form);

// Apply: the controls into the fields, then the age, SV and SNR checks in
// that order, each number read whole (typed_number.h) and stored as checked
// once it passes (a refusal keeps what the steps before it stored). A
// refusal shows its message ("ERROR", stop icon), for a text that is no
// number (or no whole one for the SV count) with the field named and why,
// and answers false: the dialog stays open. True: the dialog ends with OK.
bool applyPositionsFilter(PositionsFilterFields& fields, const PositionsFilterForm& form);

// The Satellite Filter's controls.
struct SatellitesFilterForm {
    bool byElevation = false;  // "By Elevation"
    bool editsEnabled = false;
    std::string minText;
    std::string maxText;
};

SatellitesFilterForm openSatellitesFilter(const SatellitesFilterFields& fields);
// "By Elevation": the switch follows the check and enables both edits.
void clickByElevation(SatellitesFilterFields& fields, SatellitesFilterForm& form);
// Apply: the controls into the fields; with the switch on, both texts are
// read whole (a text that is no number is refused naming its field), a
// minimum not below the maximum is refused, else both are stored in whole
// degrees (truncated towards zero, held at the ends of the i16 range).
bool applySatellitesFilter(SatellitesFilterFields& fields, const SatellitesFilterForm& form);

}  // namespace shell
