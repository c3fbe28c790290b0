// Typed numbers: the one reader of whole texts, and one table of typed texts
// through every field that reads a number (the settings page, the Positions
// Filter, the Satellite Filter, the epoch range): each is stored as exactly
// the number the field checked, or refused naming the field.

#include "app/shell/typed_number.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/coordinate_text.h"
#include "app/shell/filter_forms.h"
#include "app/shell/general_settings.h"
#include "app/shell/settings_page.h"
#include "app/shell/view_dialog_forms.h"
#include "platform/message_sink.h"
#include "support/comma_locale.h"

namespace {

using shell::NumberStatus;

TEST(TypedNumber, ReadsTheWholeTextOrNothing) {
    const struct Case {
        std::string text;
        NumberStatus status;
        double value;
    } cases[] = {
        {"12", NumberStatus::Ok, 12},
        {" 12", NumberStatus::Ok, 12},
        {"12 ", NumberStatus::Ok, 12},
        {"\t+12\t", NumberStatus::Ok, 12},
        {"1e3", NumberStatus::Ok, 1000},
        {"1E-2", NumberStatus::Ok, 0.01},
        {"30,5", NumberStatus::Ok, 30.5},
        {".5", NumberStatus::Ok, 0.5},
        {"5.", NumberStatus::Ok, 5},
        {"-0", NumberStatus::Ok, 0},
        {"-0.0e5", NumberStatus::Ok, 0},
        {"1e-400", NumberStatus::Ok, 0},  // below the smallest subnormal: the zero it rounds to
        {"-1e-400", NumberStatus::Ok, 0},
        {"0.0001e-400", NumberStatus::Ok, 0},
        {"123e-320", NumberStatus::Ok, 1.23e-318},  // a subnormal stays
        {"100000000000000000000", NumberStatus::Ok, 1e20},
        {"1e400", NumberStatus::OutOfRange, 0},
        {"-1e400", NumberStatus::OutOfRange, 0},
        {"1" + std::string(400, '0') + "e-10", NumberStatus::OutOfRange, 0},  // large despite its exponent
        {"", NumberStatus::Empty, 0},
        {"  \t", NumberStatus::Empty, 0},
        {"abc", NumberStatus::NotANumber, 0},
        {"12abc", NumberStatus::NotANumber, 0},
        {"0x20", NumberStatus::NotANumber, 0},
        {"1 2", NumberStatus::NotANumber, 0},
        {"1,000.5", NumberStatus::NotANumber, 0},
        {"1.5.3", NumberStatus::NotANumber, 0},
        {"- 5", NumberStatus::NotANumber, 0},
        {"--5", NumberStatus::NotANumber, 0},
        {"1e", NumberStatus::NotANumber, 0},
        {"e5", NumberStatus::NotANumber, 0},
        {".", NumberStatus::NotANumber, 0},
        {"inf", NumberStatus::NotANumber, 0},
        {"Infinity", NumberStatus::NotANumber, 0},
        {"nan", NumberStatus::NotANumber, 0},
        {"12\n", NumberStatus::NotANumber, 0},
        {"5;0", NumberStatus::NotANumber, 0},  // a ";" typed is part of the text, never its end
        {"50;MP_MOVAVER=3", NumberStatus::NotANumber, 0},
        {"5;", NumberStatus::NotANumber, 0},
        {";5", NumberStatus::NotANumber, 0},
        {"1,000", NumberStatus::Ok, 1},  // one decimal mark: a fraction field reads 1
        {"1,000,000", NumberStatus::NotANumber, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE('"' + c.text + '"');
        const shell::TypedNumber read = shell::readTypedNumber(c.text);
        EXPECT_EQ(read.status, c.status);
        EXPECT_EQ(read.value, c.value);
        EXPECT_FALSE(std::signbit(read.value)) << "no negative zero";
    }
}

TEST(TypedNumber, RulesAndRefusals) {
    const shell::NumberRule byte{0, 255, true};
    EXPECT_EQ(shell::readTypedNumber("255", byte).status, NumberStatus::Ok);
    EXPECT_EQ(shell::readTypedNumber("256", byte).status, NumberStatus::OutOfRange);
    EXPECT_EQ(shell::readTypedNumber("-1", byte).status, NumberStatus::OutOfRange);
    EXPECT_EQ(shell::readTypedNumber("2.55e1", byte).status, NumberStatus::NotWhole);
    EXPECT_EQ(shell::readTypedNumber("2.55e1", {0, 255}).value, 25.5);
    // A whole-number field takes a sign and digits only.
    for (const char* text : {"2.5e1", "25.0", "25,0", "1,000", "1e3", "1e-400", "1e400", "25."}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(shell::readTypedNumber(text, {0, 1e9, true}).status, NumberStatus::NotWhole);
    }
    for (const char* text : {"25", "+25", " -0 ", "007"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(shell::readTypedNumber(text, {-1, 255, true}).status, NumberStatus::Ok);
    }
    EXPECT_EQ(shell::readTypedNumber("5;0", byte).status, NumberStatus::NotANumber);
    EXPECT_EQ(shell::readTypedNumber("1,000", {0, 10000}).value, 1);
    EXPECT_EQ(shell::readTypedNumber("1e-400", {1, 2}).status, NumberStatus::OutOfRange);

    EXPECT_EQ(shell::typedNumberRefusal("Age", " 12abc ", NumberStatus::NotANumber),
              "Age value \"12abc\" is not a number.");
    EXPECT_EQ(shell::typedNumberRefusal("Age", "", NumberStatus::Empty), "Age value is empty.");
    EXPECT_EQ(shell::typedNumberRefusal("Age", "2.5", NumberStatus::NotWhole),
              "Age value \"2.5\" is not a whole number.");
    EXPECT_EQ(shell::typedNumberRefusal("Age", "1e400", NumberStatus::OutOfRange),
              "Age value \"1e400\" is out of range.");
    EXPECT_EQ(shell::typedNumberRefusal("Age", "1", NumberStatus::Ok), "");
    EXPECT_EQ(shell::typedNumberRefusal("MP1/MP2 Moving Average Window Size", "5;0", NumberStatus::NotANumber),
              "MP1/MP2 Moving Average Window Size value \"5;0\" is not a number.");
}

TEST(TypedNumber, ReadWithAPointUnderACommaLocale) {
    const bool ran = testsupport::runUnderCommaLocale([] {
        EXPECT_EQ(shell::readTypedNumber("12.5").value, 12.5);
        EXPECT_EQ(shell::readTypedNumber("12,5").value, 12.5);
    });
    ASSERT_TRUE(ran) << "de_DE.UTF-8 missing: run scripts/setup";
}

// A coordinate too small for a double is the origin's 0 m, not out of range.
TEST(TypedNumber, CoordinatesReadThroughTheSameReader) {
    using Status = shell::CoordinateRead::Status;
    EXPECT_EQ(shell::readCoordinate("1e-400").status, Status::Ok);
    EXPECT_EQ(shell::readCoordinate("1e-400").metres, 0.0);
    EXPECT_EQ(shell::readCoordinate("-0").metres, 0.0);
    EXPECT_FALSE(std::signbit(shell::readCoordinate("-0").metres));
    EXPECT_EQ(shell::readCoordinate("1e400").status, Status::OutOfRange);
    EXPECT_EQ(shell::readCoordinate("12abc").status, Status::NotANumber);
    EXPECT_EQ(shell::readCoordinate("").status, Status::Empty);
}

// ---- One table of typed texts through every numeric field ----------------------

// What each text is, worked out by hand: the number it writes, or none.
struct Typed {
    std::string text;
    std::optional<double> number;
};

const std::vector<Typed>& typedTexts() {
    static const std::vector<Typed> texts = {
        {"abc", std::nullopt},
        {"1e3", 1000},
        {"0x20", std::nullopt},
        {"12abc", std::nullopt},
        {"", std::nullopt},
        {" 12", 12},
        {"12 ", 12},
        {"1e-400", 0},
        {"-0", 0},
        {"99999999999999999999", 1e20},
        {"1e400", std::nullopt},
        {"12.5", 12.5},
        {"0", 0},
        {"1", 1},
        {"2", 2},
        {"3", 3},
        {"5", 5},
        {"6", 6},
        {"10", 10},
        {"11", 11},
        {"100", 100},
        {"100.5", 100.5},
        {"255", 255},
        {"256", 256},
        {"1000", 1000},
        {"1001", 1001},
        {"10000", 10000},
        {"10001", 10001},
        {"-1", -1},
        {"-0.5", -0.5},
        {"4294967296", 4294967296.0},
        {"+7", 7},
        {"12,5", 12.5},
        {"25.0", 25},
        {"5;0", std::nullopt},  // a ";" is no end of the text: never 5
        {"50;MP_MOVAVER=3", std::nullopt},
        {"5;", std::nullopt},
        {"1,000", 1},  // a decimal comma: 1 in a fraction field, nothing in a whole one
        {"1,000,000", std::nullopt},
    };
    return texts;
}

// What a whole-number field takes: blanks around a sign and digits.
bool signAndDigits(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    std::size_t at = text.find_first_not_of(" \t");
    if (at == std::string::npos) return false;
    if (text[at] == '+' || text[at] == '-') ++at;
    return at < text.size() && text.find_first_not_of("0123456789", at) == std::string::npos;
}

// A numeric field: what it allows, how a text is entered, and what it then
// stored or said.
struct NumericField {
    std::string name;  // named in its refusals
    double min, max;   // its range
    bool whole;        // whole numbers only
    // Enters the text; the stored number, or none with the message shown.
    std::function<std::optional<double>(const std::string& text, std::string& said)> enter;
};

// The settings page: one typed field changed in a valid form, applied.
NumericField settingsField(const std::string& id, std::string shell::SettingsForm::*text,
                           std::function<double(const model::GeneralSettings&)> stored) {
    const shell::SettingsRange& range = *shell::settingsRange(id);
    std::string label;
    for (const shell::SettingsPageElement& e : shell::kSettingsPageElements)
        if (e.id == id) label = e.label;
    return {label, static_cast<double>(range.min), static_cast<double>(range.max), true,
            [text, stored](const std::string& typed, std::string& said) -> std::optional<double> {
                model::GeneralSettings block;
                block.PLOT_REF_ID = 1;
                shell::SettingsPage page;
                shell::SettingsForm form = page.show(block);
                form.*text = typed;
                std::optional<std::string> finRes = shell::settingsFormResult(form);
                const shell::SettingsPage::Accepted accepted = page.accept(finRes);
                said = accepted.refusal;
                if (!accepted) return std::nullopt;
                return stored(page.copy());
            }};
}

// A dialog's Apply with a message sink: the stored number, or none.
std::optional<double> withSink(std::string& said, const std::function<std::optional<double>()>& apply) {
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scoped(sink);
    const std::optional<double> stored = apply();
    said = sink.messages().empty() ? std::string() : sink.messages()[0].text;
    return stored;
}

std::vector<NumericField> numericFields() {
    using S = model::GeneralSettings;
    constexpr double kF32Max = 3.4028234663852886e38;
    std::vector<NumericField> fields = {
        settingsField("PLOT_REF_ID", &shell::SettingsForm::PLOT_REF_ID, [](const S& s) { return s.PLOT_REF_ID; }),
        settingsField("MATH_DERIVATIVE_ORDER", &shell::SettingsForm::MATH_DERIVATIVE_ORDER,
                      [](const S& s) { return s.MATH_DERIVATIVE_ORDER; }),
        settingsField("MATH_MA", &shell::SettingsForm::MATH_MA, [](const S& s) { return s.MATH_MA; }),
        settingsField("MP_MOVAVER", &shell::SettingsForm::MP_MOVAVER, [](const S& s) { return s.MP_MOVAVER; }),
    };
    const auto positions = [](bool shell::PositionsFilterForm::*on, std::string shell::PositionsFilterForm::*text,
                              std::function<double(const shell::PositionsFilterFields&)> stored) {
        return [on, text, stored](const std::string& typed, std::string& said) {
            return withSink(said, [&]() -> std::optional<double> {
                shell::PositionsFilterFields fields;
                shell::PositionsFilterForm form = shell::openPositionsFilter(fields);
                form.*on = true;
                form.*text = typed;
                if (!shell::applyPositionsFilter(fields, form)) return std::nullopt;
                return stored(fields);
            });
        };
    };
    fields.push_back({"Age of Corrections", 0, kF32Max, false,
                      positions(&shell::PositionsFilterForm::age, &shell::PositionsFilterForm::ageText,
                                [](const auto& f) { return f.maxCorrectionAge; })});
    fields.push_back({"GPS SV NUM", 0, 255, true,
                      positions(&shell::PositionsFilterForm::sv, &shell::PositionsFilterForm::svText,
                                [](const auto& f) { return f.minGpsSats; })});
    fields.push_back({"Mean SNR", 0, 100, false,
                      positions(&shell::PositionsFilterForm::snr, &shell::PositionsFilterForm::snrText,
                                [](const auto& f) { return f.minMeanSnr; })});
    // The Satellite Filter's minimum below a maximum of 1e30: stored in whole
    // degrees, so only whole texts compare exactly.
    fields.push_back({"MIN elevation", -kF32Max, 1e30, false, [](const std::string& typed, std::string& said) {
                          return withSink(said, [&]() -> std::optional<double> {
                              shell::SatellitesFilterFields fields;
                              shell::SatellitesFilterForm form = shell::openSatellitesFilter(fields);
                              form.byElevation = true;
                              form.minText = typed;
                              form.maxText = "1e30";
                              if (!shell::applySatellitesFilter(fields, form)) return std::nullopt;
                              return fields.minElevation;
                          });
                      }});
    fields.push_back({"START", 0, 4294967295.0, true, [](const std::string& typed, std::string& said) {
                          return withSink(said, [&]() -> std::optional<double> {
                              shell::EpochRangeFields f{
                                  .maxStop = 4294967295u, .currentFirst = 0, .currentEnd = 0, .start = 7, .stop = 8};
                              // STOP far beyond START: only START's reading can refuse.
                              if (!shell::applyEpochRange(f, typed, "4294967295")) return std::nullopt;
                              return f.start;
                          });
                      }});
    return fields;
}

// Every text of the table through every field: stored as the number it is
// when the field takes it, else refused naming the field and the text.
void expectEveryFieldStoresTheNumberItCheckedOrNamesItself() {
    for (const NumericField& field : numericFields()) {
        for (const Typed& t : typedTexts()) {
            SCOPED_TRACE(field.name + " \"" + t.text + "\"");
            const bool takes =
                t.number && *t.number >= field.min && *t.number <= field.max && (!field.whole || signAndDigits(t.text));
            std::string said;
            const std::optional<double> stored = field.enter(t.text, said);
            if (takes) {
                ASSERT_TRUE(stored.has_value()) << said;
                EXPECT_EQ(said, "");
                if (field.name == "MIN elevation") {
                    EXPECT_EQ(*stored, std::clamp(std::trunc(*t.number), -32768.0, 32767.0));
                } else {
                    // As checked, at the precision of the field.
                    EXPECT_EQ(*stored, static_cast<double>(static_cast<float>(*t.number)));
                }
            } else {
                EXPECT_FALSE(stored.has_value()) << *stored;
                // The field named, with the text as typed.
                EXPECT_NE(said.find(field.name + " value "), std::string::npos) << said;
                const std::string trimmed = t.text == " 12" ? "12" : t.text == "12 " ? "12" : t.text;
                if (!t.text.empty()) {
                    EXPECT_NE(said.find('"' + trimmed + '"'), std::string::npos) << said;
                }
            }
        }
    }
}

TEST(TypedNumber, EveryFieldStoresTheNumberItCheckedOrNamesItself) {
    expectEveryFieldStoresTheNumberItCheckedOrNamesItself();
}

// A comma-decimal locale changes no reading: "1,000" is still 1 where a
// fraction goes and nothing where a whole number does, "5;0" still nothing.
TEST(TypedNumber, EveryFieldReadsTheSameUnderACommaLocale) {
    const bool ran = testsupport::runUnderCommaLocale(expectEveryFieldStoresTheNumberItCheckedOrNamesItself);
    ASSERT_TRUE(ran) << "de_DE.UTF-8 missing: run scripts/setup";
}

}  // namespace
