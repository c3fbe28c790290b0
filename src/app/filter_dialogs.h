#pragma once
// The Positions Filter and the Satellite Filter: modal dialogs made at every
// opening over the fields the view keeps for the program's life. The widgets
// show a form of the shell's rules (filter_forms.h) and hand every click and
// Apply to them; Cancel closes, keeping the switches clicked.

#include <QDialog>

#include <array>

#include "app/shell/filter_forms.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace app {

class PositionsFilterDialog : public QDialog {
public:
    // The fields must outlive the dialog.
    explicit PositionsFilterDialog(shell::PositionsFilterFields& fields, QWidget* parent = nullptr);

    // The box of a position type; null for a type without one.
    QCheckBox* typeBox(int type) const;
    QCheckBox* unselectAllBox() const { return unselectAll_; }
    QCheckBox* positionTypesBox() const { return positionTypes_; }
    QCheckBox* ageBox() const { return age_; }
    QCheckBox* svBox() const { return sv_; }
    QCheckBox* snrBox() const { return snr_; }
    QLineEdit* ageEdit() const { return ageEdit_; }
    QLineEdit* svEdit() const { return svEdit_; }
    QLineEdit* snrEdit() const { return snrEdit_; }
    QPushButton* applyButton() const { return apply_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    void buildTypes(QWidget* parent, QVBoxLayout* column);
    void buildThresholds(QWidget* parent, QVBoxLayout* column);
    shell::PositionsFilterForm form() const;
    void showForm(const shell::PositionsFilterForm& form);
    // A click runs the rule on the form the controls show.
    void onClick(void (*rule)(shell::PositionsFilterFields&, shell::PositionsFilterForm&));
    void onApply();

    shell::PositionsFilterFields& fields_;
    std::array<QCheckBox*, shell::kFilterTypeCount> typeBoxes_{};
    QCheckBox* unselectAll_ = nullptr;
    QCheckBox* positionTypes_ = nullptr;
    QCheckBox* age_ = nullptr;
    QCheckBox* sv_ = nullptr;
    QCheckBox* snr_ = nullptr;
    QLineEdit* ageEdit_ = nullptr;
    QLineEdit* svEdit_ = nullptr;
    QLineEdit* snrEdit_ = nullptr;
    QPushButton* apply_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

class SatellitesFilterDialog : public QDialog {
public:
    // The fields must outlive the dialog.
    explicit SatellitesFilterDialog(shell::SatellitesFilterFields& fields, QWidget* parent = nullptr);

    QCheckBox* byElevationBox() const { return byElevation_; }
    QLineEdit* minEdit() const { return min_; }
    QLineEdit* maxEdit() const { return max_; }
    QPushButton* applyButton() const { return apply_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    shell::SatellitesFilterForm form() const;
    void showForm(const shell::SatellitesFilterForm& form);

    shell::SatellitesFilterFields& fields_;
    QCheckBox* byElevation_ = nullptr;
    QLineEdit* min_ = nullptr;
    QLineEdit* max_ = nullptr;
    QPushButton* apply_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace app
