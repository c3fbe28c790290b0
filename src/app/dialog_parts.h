#pragma once
// Small pieces the windows and dialogs share: Qt text from our UTF-8 text,
// dialog buttons and the row they stand in.

#include <QHBoxLayout>
#include <QPushButton>
#include <QString>

#include <initializer_list>
#include <string_view>

namespace app {

inline QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// OK-like buttons end the dialog on Enter; the others never take Enter.
inline QPushButton* dialogButton(const QString& text, QWidget* parent, bool isDefault = false) {
    auto* b = new QPushButton(text, parent);
    b->setAutoDefault(isDefault);
    b->setDefault(isDefault);
    return b;
}

// A row of buttons: `left` at its start, `right` pushed to its end.
inline QHBoxLayout* buttonRow(std::initializer_list<QPushButton*> left, std::initializer_list<QPushButton*> right) {
    auto* row = new QHBoxLayout;
    for (QPushButton* b : left) row->addWidget(b);
    row->addStretch(1);
    for (QPushButton* b : right) row->addWidget(b);
    return row;
}

}  // namespace app
