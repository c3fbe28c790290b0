// The Positions Filter and Satellite Filter rules without widgets, what the
// view does with their OK, and the satellite-status page.

#include <cmath>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/filter_forms.h"
#include "app/shell/general_settings.h"
#include "app/shell/general_settings_form.h"
#include "app/shell/sat_status_filter_form.h"
#include "platform/message_sink.h"
#include "settings_test_util.h"
#include "support/comma_locale.h"
#include "support/recording_html_page.h"
#include "support/test_data.h"
#include "view_test_util.h"

namespace {

using platform::MessageIcon;
using shell::PositionsFilterFields;
using shell::PositionsFilterForm;
using shell::SatellitesFilterFields;
using shelltest::HeadlessView;

// ---- Positions Filter -----------------------------------------------------------

enum class Field { Age, Sv, Snr };

// The fields after opening, switching one number's filter on and typing its text.
PositionsFilterForm typed(PositionsFilterFields& fields, Field field, const std::string& text) {
    PositionsFilterForm form = shell::openPositionsFilter(fields);
    switch (field) {
        case Field::Age:
            form.age = true;
            shell::clickAgeOfCorrections(fields, form);
            form.ageText = text;
            break;
        case Field::Sv:
            form.sv = true;
            shell::clickSvTracked(fields, form);
            form.svText = text;
            break;
        case Field::Snr:
            form.snr = true;
            shell::clickMeanSnr(fields, form);
            form.snrText = text;
            break;
    }
    return form;
}

double storedValue(const PositionsFilterFields& f, Field field) {
    switch (field) {
        case Field::Age: return f.maxCorrectionAge;
        case Field::Sv: return f.minGpsSats;
        case Field::Snr: return f.minMeanSnr;
    }
    return NAN;
}

TEST(PositionsFilterApply, StoresTheNumberOrRefusesIt) {
    struct Case {
        Field field;
        const char* text;
        std::variant<double, std::string> outcome;  // the stored value or the refusal
    };
    const std::string badAge = "Incorrect 'Age of Corrections' value\nAge of Corrections value ";
    const std::string badSv = "Incorrect 'GPS SV NUM' value\nGPS SV NUM value ";
    const std::string badSnr = "Incorrect 'Mean SNR' value\nMean SNR value ";
    const std::string notANumber = "\" is not a number.";
    const std::string outOfRange = "\" is out of range.";
    const std::string ageNaN = badAge + "\"", svNaN = badSv + "\"", snrNaN = badSnr + "\"";
    const Case cases[] = {
        {Field::Age, "30.0", 30.0},
        {Field::Age, "", "Incorrect 'Age of Corrections' value\nAge of Corrections value is empty."},
        {Field::Age, "s", ageNaN + "s" + notANumber},
        {Field::Age, " 2.5 s", ageNaN + "2.5 s" + notANumber},
        {Field::Age, "-0.1", ageNaN + "-0.1" + outOfRange},
        {Field::Age, "nan", ageNaN + "nan" + notANumber},
        {Field::Age, "inf", ageNaN + "inf" + notANumber},
        {Field::Age, "0x1A", ageNaN + "0x1A" + notANumber},
        {Field::Age, "1e999", ageNaN + "1e999" + outOfRange},
        {Field::Age, "1e39", ageNaN + "1e39" + outOfRange},  // beyond what the f32 threshold holds
        {Field::Age, "1e38", 1e38},
        {Field::Sv, "7", 7.0},
        {Field::Sv, "255", 255.0},
        {Field::Sv, "256", svNaN + "256" + outOfRange},
        {Field::Sv, "-1", svNaN + "-1" + outOfRange},
        {Field::Sv, "9.9", svNaN + "9.9\" is not a whole number."},
        {Field::Sv, "none", svNaN + "none" + notANumber},
        {Field::Snr, "100", 100.0},
        {Field::Snr, "100.01", snrNaN + "100.01" + outOfRange},
        {Field::Snr, "0", 0.0},
        {Field::Snr, "-0.5", snrNaN + "-0.5" + outOfRange},
        {Field::Snr, "38.5dB", snrNaN + "38.5dB" + notANumber},
        {Field::Snr, "nan", snrNaN + "nan" + notANumber},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        platform::RecordingMessageSink sink;
        platform::ScopedMessageSink scoped(sink);
        PositionsFilterFields fields;
        fields.maxCorrectionAge = 77;
        fields.minGpsSats = 77;
        fields.minMeanSnr = 77;
        const bool ok = shell::applyPositionsFilter(fields, typed(fields, c.field, c.text));
        if (const double* value = std::get_if<double>(&c.outcome)) {
            EXPECT_TRUE(ok);
            EXPECT_TRUE(sink.messages().empty());
            EXPECT_EQ(storedValue(fields, c.field), static_cast<float>(*value));
        } else {
            EXPECT_FALSE(ok);
            ASSERT_EQ(sink.messages().size(), 1u);
            EXPECT_EQ(sink.messages()[0].text, std::get<std::string>(c.outcome));
            EXPECT_EQ(sink.messages()[0].caption, "ERROR");
            EXPECT_EQ(sink.messages()[0].icon, MessageIcon::Stop);
            EXPECT_EQ(storedValue(fields, c.field), 77.0) << "a refused value is not stored";
        }
    }
}

TEST(PositionsFilterApply, ChecksInOrderKeepingWhatPassedBeforeARefusal) {
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scoped(sink);
    PositionsFilterFields fields;
    PositionsFilterForm form = typed(fields, Field::Age, "12");
    form.sv = form.snr = true;
    form.svText = "300";
    form.snrText = "-5";
    EXPECT_FALSE(shell::applyPositionsFilter(fields, form));
    ASSERT_EQ(sink.messages().size(), 1u) << "the first refusal stops Apply";
    EXPECT_EQ(sink.messages()[0].text, std::string(shell::kBadSvText) + "\nGPS SV NUM value \"300\" is out of range.");
    EXPECT_EQ(fields.maxCorrectionAge, 12.0f);
    EXPECT_EQ(fields.svText, "300");
    EXPECT_EQ(fields.snrText, "-5");
}

TEST(PositionsFilterApply, DecimalsIgnoreACommaLocale) {
    bool ran = testsupport::runUnderCommaLocale([] {
        PositionsFilterFields fields;
        ASSERT_TRUE(shell::applyPositionsFilter(fields, typed(fields, Field::Age, "12.5")));
        EXPECT_EQ(fields.maxCorrectionAge, 12.5f);
        SatellitesFilterFields sat;
        shell::SatellitesFilterForm form = shell::openSatellitesFilter(sat);
        form.byElevation = true;
        form.minText = "0.5";
        form.maxText = "12.5";
        ASSERT_TRUE(shell::applySatellitesFilter(sat, form));
        EXPECT_EQ(sat.maxElevation, 12);
    });
    ASSERT_TRUE(ran) << "de_DE.UTF-8 missing: run scripts/setup";
}

TEST(PositionsFilterForm, TypeBoxesFollowPresenceAndTheSwitch) {
    PositionsFilterFields fields;
    fields.present[2] = fields.present[4] = fields.present[7] = 1;  // 7 has no box
    fields.tick[2] = fields.tick[7] = 1;
    PositionsFilterForm form = shell::openPositionsFilter(fields);
    for (int t = 0; t < shell::kFilterTypeCount; ++t) EXPECT_FALSE(form.typeEnabled[t]) << t;
    EXPECT_TRUE(form.typeChecked[2]);
    EXPECT_FALSE(form.typeChecked[7]) << "no box to show it";
    EXPECT_FALSE(form.unselectAllEnabled);
    EXPECT_FALSE(form.ageEditEnabled);

    form.positionTypes = true;
    shell::clickPositionTypes(fields, form);
    EXPECT_EQ(fields.positionTypeSwitch, 1);
    EXPECT_TRUE(form.unselectAllEnabled);
    for (int t = 0; t < shell::kFilterTypeCount; ++t) EXPECT_EQ(form.typeEnabled[t], t == 2 || t == 4) << t;

    // Unselect All flips only present types; a checked absent type keeps its check.
    form.typeChecked[0] = true;
    form.unselectAll = true;
    shell::clickUnselectAll(fields, form);
    EXPECT_FALSE(form.typeChecked[2]);
    EXPECT_FALSE(form.typeChecked[4]);
    EXPECT_TRUE(form.typeChecked[0]);
    form.unselectAll = false;
    shell::clickUnselectAll(fields, form);
    EXPECT_TRUE(form.typeChecked[2]);
    EXPECT_TRUE(form.typeChecked[4]);
    EXPECT_FALSE(form.typeEnabled[0]) << "still disabled while absent";

    // Apply: ticks of boxed types from the boxes; a type without a box keeps its flag.
    form.typeChecked[2] = false;
    ASSERT_TRUE(shell::applyPositionsFilter(fields, form));
    EXPECT_EQ(fields.tick[0], 1);
    EXPECT_EQ(fields.tick[2], 0);
    EXPECT_EQ(fields.tick[4], 1);
    EXPECT_EQ(fields.tick[7], 1);

    // The next opening shows what was applied.
    form = shell::openPositionsFilter(fields);
    EXPECT_TRUE(form.positionTypes);
    EXPECT_TRUE(form.typeEnabled[4]);
    EXPECT_FALSE(form.typeChecked[2]);
}

TEST(PositionsFilterForm, EditsFollowTheirSwitchesAndKeepTheTextsLastTyped) {
    PositionsFilterFields fields;
    PositionsFilterForm form = shell::openPositionsFilter(fields);
    EXPECT_EQ(form.ageText, "30.0");
    EXPECT_EQ(form.svText, "0");
    EXPECT_EQ(form.snrText, "0.0");
    form.sv = true;
    shell::clickSvTracked(fields, form);
    EXPECT_TRUE(form.svEditEnabled);
    EXPECT_EQ(fields.svSwitch, 1);
    form.svText = "6";
    ASSERT_TRUE(shell::applyPositionsFilter(fields, form));
    form = shell::openPositionsFilter(fields);
    EXPECT_EQ(form.svText, "6");
    EXPECT_TRUE(form.sv);
    EXPECT_TRUE(form.svEditEnabled);
    EXPECT_FALSE(form.snrEditEnabled);
    form.sv = false;
    shell::clickSvTracked(fields, form);
    EXPECT_FALSE(form.svEditEnabled);
    EXPECT_EQ(fields.svSwitch, 0);
}

// ---- Satellite Filter -------------------------------------------------------------

TEST(SatellitesFilterApply, StoresTheBandInWholeDegreesOrRefusesIt) {
    const std::string band = "Incorrect data. MAX elevation is >= MIN.";
    const struct {
        const char* low;
        const char* high;
        std::string refusal;  // "" when accepted
        int storedLow = 0, storedHigh = 0;
    } cases[] = {
        {"-90", "255", "", -90, 255},
        {"10", "10", band},
        {"10", "10.9", "", 10, 10},
        {"20", "5", band},
        {"-0.5", "0.5", "", 0, 0},
        {"abc", "15", "MIN elevation value \"abc\" is not a number."},
        {"15", "15abc", "MAX elevation value \"15abc\" is not a number."},
        {"", "15", "MIN elevation value is empty."},
        {"nan", "nan", "MIN elevation value \"nan\" is not a number."},
        {"99999", "100000", "", 32767, 32767},
        {"-1e9", "1e38", "", -32768, 32767},
        {"0", "1e40", "MAX elevation value \"1e40\" is out of range."},
        {"-0", "1e-400", band},  // both 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.low) + " .. " + c.high);
        platform::RecordingMessageSink sink;
        platform::ScopedMessageSink scoped(sink);
        SatellitesFilterFields fields;
        fields.minElevation = fields.maxElevation = 77;
        shell::SatellitesFilterForm form = shell::openSatellitesFilter(fields);
        EXPECT_FALSE(form.editsEnabled);
        form.byElevation = true;
        shell::clickByElevation(fields, form);
        EXPECT_TRUE(form.editsEnabled);
        form.minText = c.low;
        form.maxText = c.high;
        EXPECT_EQ(shell::applySatellitesFilter(fields, form), c.refusal.empty());
        EXPECT_EQ(fields.minText, c.low);
        if (c.refusal.empty()) {
            EXPECT_TRUE(sink.messages().empty());
            EXPECT_EQ(fields.minElevation, c.storedLow);
            EXPECT_EQ(fields.maxElevation, c.storedHigh);
        } else {
            ASSERT_EQ(sink.messages().size(), 1u);
            EXPECT_EQ(sink.messages()[0].text, c.refusal);
            EXPECT_EQ(sink.messages()[0].caption, "ERROR");
            EXPECT_EQ(sink.messages()[0].icon, MessageIcon::Stop);
            EXPECT_EQ(fields.minElevation, 77);
            EXPECT_EQ(fields.maxElevation, 77);
        }
    }
}

TEST(SatellitesFilterApply, SwitchedOffReadsNoNumbers) {
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scoped(sink);
    SatellitesFilterFields fields;
    shell::SatellitesFilterForm form = shell::openSatellitesFilter(fields);
    form.minText = "50";
    form.maxText = "10";
    EXPECT_TRUE(shell::applySatellitesFilter(fields, form));
    EXPECT_TRUE(sink.messages().empty());
    EXPECT_EQ(fields.maxText, "10");
    EXPECT_EQ(fields.minElevation, 0);
}

// ---- The view with the dialogs -------------------------------------------------------

TEST(FilterDialogsView, AfterLoadingOnlyThePresentTypesAreTicked) {
    SKARVELIN_DATA_FILE(nmea, "nmea/mt3339.log");
    HeadlessView v;
    v.c().positionsFilter().positionTypeSwitch = 1;
    v.c().positionsFilter().ageSwitch = 1;
    ASSERT_TRUE(v.load({nmea.string()}));
    const PositionsFilterFields& f = v.c().positionsFilter();
    for (int t = 0; t < shell::kFilterTypeCount; ++t) {
        EXPECT_EQ(f.present[t], t == 2 ? 1 : 0) << t;  // every GGA has quality 2 (DGPS)
        EXPECT_EQ(f.tick[t], t == 2 ? 1 : 0) << t;
    }
    EXPECT_EQ(f.positionTypeSwitch, 0);
    EXPECT_EQ(f.ageSwitch, 0);
    PositionsFilterFields opened = f;
    opened.positionTypeSwitch = 1;
    const PositionsFilterForm form = shell::openPositionsFilter(opened);
    for (int t = 0; t < shell::kFilterTypeCount; ++t) EXPECT_EQ(form.typeEnabled[t], t == 2) << t;
}

TEST(FilterDialogsView, OkSetsTheFiltersAndTheMasterSwitches) {
    HeadlessView v;
    plot::PlotFilterSettings& filters = v.c().engine().filters;
    filters.setPositionTypeAllowed(3, true);
    // A type switch off keeps the allowed flags but turns the type filter off.
    v.host.positionsFilter = [](PositionsFilterFields& f) {
        PositionsFilterForm form = shell::openPositionsFilter(f);
        form.sv = true;
        form.svText = "4";
        return shell::applyPositionsFilter(f, form);
    };
    v.c().runPositionsFilter();
    EXPECT_EQ(filters.epochFilterOn, 1) << "only the SV switch on";
    EXPECT_EQ(filters.positionTypeFilterOn, 0);
    EXPECT_TRUE(filters.positionTypeAllowed(3));
    EXPECT_EQ(filters.minSatsTrackedOf(model::kSysGps), 4);

    v.host.positionsFilter = [](PositionsFilterFields& f) {
        PositionsFilterForm form = shell::openPositionsFilter(f);
        form.sv = false;
        return shell::applyPositionsFilter(f, form);
    };
    v.c().runPositionsFilter();
    EXPECT_EQ(filters.epochFilterOn, 0) << "all four switches off";

    v.host.satellitesFilter = [](SatellitesFilterFields& f) {
        shell::SatellitesFilterForm form = shell::openSatellitesFilter(f);
        form.byElevation = true;
        form.minText = "10";
        form.maxText = "10.9";
        return shell::applySatellitesFilter(f, form);
    };
    v.c().runSatellitesFilter();
    EXPECT_EQ(filters.satFilterOn, 1);
    EXPECT_EQ(filters.elevationBandOn, 1);
    EXPECT_EQ(filters.minElevation, 10);
    EXPECT_EQ(filters.maxElevation, 10);
}

TEST(FilterDialogsView, CancelAfterARefusedApplyKeepsTheDialogsFieldsOnly) {
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scoped(sink);
    HeadlessView v;
    const plot::PlotFilterSettings before = v.c().engine().filters;
    v.host.positionsFilter = [](PositionsFilterFields& f) {
        PositionsFilterForm form = shell::openPositionsFilter(f);
        form.positionTypes = true;
        shell::clickPositionTypes(f, form);
        form.age = true;
        shell::clickAgeOfCorrections(f, form);
        form.ageText = "5";
        form.snr = true;
        form.snrText = "101";
        EXPECT_FALSE(shell::applyPositionsFilter(f, form));
        return false;  // then Cancel
    };
    v.c().runPositionsFilter();
    EXPECT_EQ(v.c().engine().filters, before);
    const PositionsFilterFields& f = v.c().positionsFilter();
    EXPECT_EQ(f.positionTypeSwitch, 1);
    EXPECT_EQ(f.ageSwitch, 1);
    EXPECT_EQ(f.snrSwitch, 1);
    EXPECT_EQ(f.maxCorrectionAge, 5.0f);
    EXPECT_EQ(f.snrText, "101");
    EXPECT_EQ(f.minMeanSnr, 0.0f);
    ASSERT_EQ(sink.messages().size(), 1u);
    EXPECT_EQ(sink.messages()[0].text, std::string(shell::kBadSnrText) + "\nMean SNR value \"101\" is out of range.");

    // Cancel after clicks alone keeps the clicked switch, and no text typed since.
    v.host.positionsFilter = [](PositionsFilterFields& f) {
        PositionsFilterForm form = shell::openPositionsFilter(f);
        form.age = false;
        shell::clickAgeOfCorrections(f, form);
        form.svText = "9";
        return false;
    };
    v.c().runPositionsFilter();
    EXPECT_EQ(v.c().positionsFilter().ageSwitch, 0);
    EXPECT_EQ(v.c().positionsFilter().svText, "0");
    EXPECT_EQ(v.c().engine().filters, before);
}

// ---- Satellite-status page ----------------------------------------------------------

std::string statusPageHtml() { return testsupport::readAll(testsupport::resourceFile("pages/filter_sat.html")); }

TEST(FilterSatPage, HoldsTheStatusBoxesButtonsAndResultElement) {
    const std::string html = statusPageHtml();
    ASSERT_FALSE(html.empty());
    EXPECT_EQ(html.find("<!DOCTYPE"), std::string::npos);
    EXPECT_LT(html.find("Tahoma"), html.find("DejaVu Sans"));
    const auto elements = testsupport::pageElementsById(html);
    for (int code = 0; code < 64; ++code) {
        const std::string id = "SV_STATUS_" + std::to_string(code);
        ASSERT_TRUE(elements.contains(id)) << id;
        EXPECT_EQ(elements.at(id).kind, testsupport::PageElement::Kind::CheckBox);
    }
    EXPECT_FALSE(elements.contains("SV_STATUS_64"));
    for (const char* id : {"BTN_USE_ELEV_FLT", "BTN_USE_SVSTAT_FLT"})
        EXPECT_EQ(elements.at(id).kind, testsupport::PageElement::Kind::CheckBox) << id;
    EXPECT_EQ(elements.at("ELEV_MIN").value, "0");
    EXPECT_EQ(elements.at("ELEV_MAX").value, "255");
    EXPECT_TRUE(elements.at("FIN_RES").hidden);
    EXPECT_EQ(elements.at("ButtonOK").value, "Apply Changes");
    EXPECT_TRUE(elements.contains("ButtonCancel"));
    for (const char* text : {"Check ALL", "UnCheck ALL", "Check BAD Statuses", "Exclude in any case",
                             "Control by mask range above", "name=\"ELEV_FLT_ZERO\""})
        EXPECT_NE(html.find(text), std::string::npos) << text;
}

// The view with its settings wired as the program wires them, the General
// Settings page never shown.
struct StatusPageRig {
    testsupport::TempDir dir;
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink install{sink};
    HeadlessView v;
    platform::RegStore store{(dir.path() / "registry.reg").string()};
    shell::ChannelSettingsSync channels{v.workspace};
    shell::SettingsContext context{v.workspace, store, channels, nullptr};
    testsupport::RecordingHtmlPage settingsPage;
    shell::GeneralSettingsForm settingsDialog{settingsPage, v.c()};
    testsupport::RecordingHtmlPage page{statusPageHtml()};
    shell::SatStatusFilterForm dialog{page, v.c()};
    int changes = 0;

    StatusPageRig() {
        v.c().onSettingsChanged = [this] {
            ++changes;
            return shell::saveSettingsPage(settingsDialog, context);
        };
        shell::startSettings(context);
        v.workspace.settings.MATH_MA = 20;
        page.finishLoading();
    }
};

// The page's settingsChanged carries no settings: nothing is stored, so
// what another window saved stays.
TEST(FilterSatPage, ApplyDiscardsTheResultAndStoresNoSettings) {
    StatusPageRig rig;
    EXPECT_EQ(rig.page.resource(), "pages/filter_sat.html");
    EXPECT_FALSE(rig.page.visible()) << "created hidden";
    const model::GeneralSettings block = rig.v.workspace.settings;
    const std::string result = "0000FF005000C51000000000";  // the bad statuses checked
    rig.page.setPageScript("ButtonOK",
                           [&](testsupport::RecordingHtmlPage& p) { p.element("FIN_RES")->innerHtml = result; });
    rig.page.show();
    rig.page.click("ButtonOK");
    EXPECT_EQ(rig.changes, 1);
    EXPECT_FALSE(rig.page.visible());
    EXPECT_EQ(rig.page.element("FIN_RES")->innerHtml, "");
    EXPECT_EQ(settingstest::describe(rig.v.workspace.settings), settingstest::describe(block));
    EXPECT_EQ(rig.v.c().engine().filters, plot::PlotFilterSettings{}) << "no record takes the values";
    EXPECT_FALSE(std::filesystem::exists(rig.store.path()));
    EXPECT_TRUE(rig.sink.messages().empty());
}

TEST(FilterSatPage, WithoutAResultOrOnCancelNothingHappens) {
    StatusPageRig rig;
    rig.page.show();
    rig.page.click("ButtonOK");  // the script wrote nothing
    EXPECT_EQ(rig.changes, 0);
    EXPECT_TRUE(rig.page.visible());
    rig.page.elements().erase("FIN_RES");
    rig.page.click("ButtonOK");
    EXPECT_EQ(rig.changes, 0);
    rig.page.click("ButtonCancel");
    EXPECT_FALSE(rig.page.visible());
    EXPECT_EQ(rig.changes, 0);
    EXPECT_FALSE(std::filesystem::exists(rig.store.path()));
}

}  // namespace
