/*
 * Builds a non-modal search dialog with a text field, a case checkbox, a default Find button and a
 * Close button. Each press of Find emits findNext with the current text and checkbox state.
 */
#include "datagridfinddialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace ui {

FindDialog::FindDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Поиск"));
    setModal(false);
    auto *label = new QLabel(QStringLiteral("Найти:"), this);
    text_ = new QLineEdit(this);
    label->setBuddy(text_);
    caseSensitive_ = new QCheckBox(QStringLiteral("Учитывать регистр"), this);
    find_ = new QPushButton(QStringLiteral("Найти далее"), this);
    find_->setDefault(true);
    // Find is enabled only while the field holds text, through the textChanged connection below.
    find_->setEnabled(false);
    auto *close = new QPushButton(QStringLiteral("Закрыть"), this);

    auto *layout = new QGridLayout(this);
    layout->addWidget(label, 0, 0);
    layout->addWidget(text_, 0, 1);
    layout->addWidget(find_, 0, 2);
    layout->addWidget(caseSensitive_, 1, 0, 1, 2);
    layout->addWidget(close, 1, 2);

    connect(text_, &QLineEdit::textChanged, this, [this](const QString &t) { find_->setEnabled(!t.isEmpty()); });
    connect(find_, &QPushButton::clicked, this, [this] { emit findNext(text_->text(), caseSensitive_->isChecked()); });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}

} // namespace ui
