#include "app/shell/settings_page.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "app/shell/fin_res.h"
#include "app/shell/general_settings.h"
#include "model/fixed_text.h"

namespace shell {

namespace {

bool isScriptBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int digitValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

// A text read as a number by the page's script: blanks around it ignored, an
// empty text 0; a decimal number with sign, fraction and exponent, a 0x, 0o
// or 0b integer, or Infinity. Anything else is no number.
std::optional<double> scriptNumber(std::string_view text) {
    while (!text.empty() && isScriptBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isScriptBlank(text.back())) text.remove_suffix(1);
    if (text.empty()) return 0.0;

    if (text.size() > 2 && text[0] == '0') {
        const char p = text[1];
        const int base = (p == 'x' || p == 'X') ? 16 : (p == 'o' || p == 'O') ? 8 : (p == 'b' || p == 'B') ? 2 : 0;
        if (base != 0) {
            double v = 0;
            for (const char c : text.substr(2)) {
                const int d = digitValue(c);
                if (d >= base) return std::nullopt;
                v = v * base + d;
            }
            return v;
        }
    }

    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text == "Infinity")
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();

    // digits [. digits] [e [sign] digits], at least one mantissa digit.
    std::size_t i = 0, mantissaDigits = 0;
    while (i < text.size() && isDigit(text[i])) ++i, ++mantissaDigits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) ++i, ++mantissaDigits;
    }
    if (mantissaDigits == 0) return std::nullopt;
    bool tinyExponent = false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) tinyExponent = text[i++] == '-';
        const std::size_t expStart = i;
        while (i < text.size() && isDigit(text[i])) ++i;
        if (i == expStart) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;

    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec == std::errc::result_out_of_range) {
        v = tinyExponent ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return negative ? -v : v;
}

// Keys of the result table as plain texts, for the parser.
const std::vector<std::string_view>& resultKeyTexts() {
    static const std::vector<std::string_view> keys = [] {
        std::vector<std::string_view> k;
        for (const SettingsResultKey& key : kSettingsResultKeys) k.push_back(key.key);
        return k;
    }();
    return keys;
}

// The first maxBytes bytes, not cutting a UTF-8 character.
std::string_view cutAtCharacter(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t n = maxBytes;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}

void appendPair(std::string& out, std::string_view key, std::string_view value) {
    out += key;
    out += '=';
    out += value;
    out += ';';
}

void appendCheck(std::string& out, std::string_view key, bool checked) { appendPair(out, key, checked ? "1" : "0"); }

// A typed text as it enters the result: a ";" would end the pair and let the
// rest pass as other pairs, unchecked, so the text stops there.
std::string_view typedValue(const std::string& text) { return std::string_view(text).substr(0, text.find(';')); }

}  // namespace

void applySettingsResult(std::string_view text, model::GeneralSettings& settings) {
    for (const ResultPair& pair : parseResultPairs(text, resultKeyTexts())) {
        const SettingsResultKey& key = kSettingsResultKeys[pair.key];
        switch (key.conversion) {
            case SettingsConversion::Switch: settings.*key.u8Field = lenientInt(pair.value) != 0 ? 1 : 0; break;
            case SettingsConversion::LowByte:
                settings.*key.u8Field = static_cast<u8>(static_cast<u32>(lenientInt(pair.value)) & 0xFFu);
                break;
            case SettingsConversion::Number: settings.*key.u32Field = static_cast<u32>(lenientInt(pair.value)); break;
            case SettingsConversion::Text:
                model::setFixedText(settings.TPS_SKIP, cutAtCharacter(pair.value, kTpsSkipMaxBytes));
                break;
        }
    }
}

SettingsConfirm confirmSettingsForm(const SettingsForm& form) {
    SettingsConfirm confirm;
    for (const SettingsFieldCheck& check : kSettingsFieldChecks) {
        const std::optional<double> v = scriptNumber(form.*check.text);
        if (v && (*v < check.min || *v > check.max)) {
            confirm.alert = check.alert;
            return confirm;
        }
    }
    std::string r;
    appendCheck(r, "UTC_LEGEND_CHECK", form.UTC_LEGEND_CHECK);
    appendCheck(r, "PDB_CHECK", form.PDB_CHECK);
    appendCheck(r, "CODE_PHASE_METER_CHECK", form.CODE_PHASE_METER_CHECK);
    appendCheck(r, "PHASE_PHASE_CYCLE_CHECK", form.PHASE_PHASE_CYCLE_CHECK);
    appendCheck(r, "CLOKS_METER_CHECK", form.CLOKS_METER_CHECK);
    appendCheck(r, "BIG_FONT_CHECK", form.BIG_FONT_CHECK);
    appendCheck(r, "EPH_ALM_SV_CHECK", form.EPH_ALM_SV_CHECK);
    appendPair(r, "PLOT_REF_ID", typedValue(form.PLOT_REF_ID));
    appendPair(r, "MATH_DERIVATIVE_ORDER", typedValue(form.MATH_DERIVATIVE_ORDER));
    appendPair(r, "MATH_MA", typedValue(form.MATH_MA));
    appendCheck(r, "MATH_FULL_DERIVATIVES", form.MATH_FULL_DERIVATIVES);
    appendCheck(r, "PHASEDD_GLOBIAS_CHECK", form.PHASEDD_GLOBIAS_CHECK);
    appendCheck(r, "XSIG_CHECK", form.XSIG_CHECK);
    appendPair(r, "MP_MOVAVER", typedValue(form.MP_MOVAVER));
    confirm.result = std::move(r);
    return confirm;
}

SettingsForm settingsFormFromCopy(const model::GeneralSettings& copy) {
    SettingsForm form;
    form.UTC_LEGEND_CHECK = copy.UTC_LEGEND_CHECK != 0;
    form.PDB_CHECK = copy.PDB_CHECK != 0;
    form.PHASEDD_GLOBIAS_CHECK = copy.PHASEDD_GLOBIAS_CHECK != 0;
    form.CODE_PHASE_METER_CHECK = copy.CODE_PHASE_METER_CHECK != 0;
    form.PHASE_PHASE_CYCLE_CHECK = copy.PHASE_PHASE_CYCLE_CHECK != 0;
    form.CLOKS_METER_CHECK = copy.CLOKS_METER_CHECK != 0;
    form.BIG_FONT_CHECK = copy.BIG_FONT_CHECK != 0;
    form.EPH_ALM_SV_CHECK = copy.EPH_ALM_SV_CHECK != 0;
    form.PLOT_REF_ID = std::to_string(copy.PLOT_REF_ID);
    form.MATH_DERIVATIVE_ORDER = std::to_string(copy.MATH_DERIVATIVE_ORDER);
    form.MATH_MA = std::to_string(copy.MATH_MA);
    form.MATH_FULL_DERIVATIVES = copy.MATH_FULL_DERIVATIVES != 0;
    form.XSIG_CHECK = copy.XSIG_CHECK != 0;
    form.MP_MOVAVER = std::to_string(copy.MP_MOVAVER);
    return form;
}

SettingsPage::SettingsPage() {
    // The copy starts all zero, not with the defaults.
    copy_.MP_MOVAVER = 0;
    copy_.MATH_MA = 0;
    copy_.MATH_DERIVATIVE_ORDER = 0;
}

SettingsForm SettingsPage::show(const model::GeneralSettings& block) {
    copy_ = block;
    shown_ = true;
    return settingsFormFromCopy(copy_);
}

bool SettingsPage::accept(std::optional<std::string>& finRes) {
    const std::optional<std::string> text = takeResultText(finRes);
    if (!text) return false;
    applySettingsResult(*text, copy_);
    return true;
}

}  // namespace shell
