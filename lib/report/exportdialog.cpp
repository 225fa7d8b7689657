/*
 * Builds the export options dialog: a file row whose browse button fills the edit from a save
 * dialog, a choice between all pages and a typed page range, and an "open after export" box.
 * accept() checks the input before closing. An empty trimmed file name or a bad range raises
 * ReportError inside ui::runGuarded, and the dialog stays open. Otherwise options_ keeps the
 * trimmed name and the zero-based pages, which the caller reads through options() once the dialog
 * is accepted.
 */
#include "exportdialog.h"

#include "handler.h"
#include "messagebox.h"
#include "reporterror.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace report {

ExportDialog::ExportDialog(int pageCount, const QString &fileName, QWidget *parent, const QString &title,
                           const QString &filter)
    : QDialog(parent), pageCount_(pageCount)
{
    setWindowTitle(title);
    auto *form = new QFormLayout(this);
    auto *fileRow = new QHBoxLayout;
    fileEdit = new QLineEdit(fileName);
    fileEdit->setMinimumWidth(320);
    auto *browse = new QToolButton;
    browse->setText(QStringLiteral("..."));
    // The filter is captured by value because the constructor's reference argument is gone by the
    // time the button is clicked. The save dialog opens at the current text, so a typed path is
    // its starting point, and a cancelled dialog returns an empty name that leaves the edit
    // unchanged.
    connect(browse, &QToolButton::clicked, this, [this, filter] {
        const QString f = QFileDialog::getSaveFileName(this, windowTitle(), fileEdit->text(), filter);
        if (!f.isEmpty())
            fileEdit->setText(f);
    });
    fileRow->addWidget(fileEdit);
    fileRow->addWidget(browse);
    form->addRow(QStringLiteral("Файл:"), fileRow);

    allPages = new QRadioButton(QStringLiteral("Все страницы"));
    allPages->setChecked(true);
    somePages = new QRadioButton(QStringLiteral("Страницы:"));
    rangeEdit = new QLineEdit;
    rangeEdit->setPlaceholderText(QStringLiteral("например, 1-3, 5"));
    rangeEdit->setEnabled(false);
    // The range edit is enabled only while "Страницы:" is checked; it starts disabled because
    // allPages starts checked.
    connect(somePages, &QRadioButton::toggled, rangeEdit, &QLineEdit::setEnabled);
    auto *rangeRow = new QHBoxLayout;
    rangeRow->addWidget(somePages);
    rangeRow->addWidget(rangeEdit);
    form->addRow(allPages);
    form->addRow(rangeRow);
    openAfter = new QCheckBox(QStringLiteral("Открыть после экспорта"));
    form->addRow(openAfter);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Ок"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    connect(buttons, &QDialogButtonBox::accepted, this, &ExportDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ExportDialog::reject);
    form->addRow(buttons);
}

bool ExportDialog::openAfterExport() const
{
    return openAfter->isChecked();
}

void ExportDialog::accept()
{
    ui::runGuarded([this] {
        if (fileEdit->text().trimmed().isEmpty())
            throw ReportError(QStringLiteral("Укажите имя файла"));
        // The name is stored trimmed, the same text the empty check tested.
        options_.fileName = fileEdit->text().trimmed();
        // For example, "1-3, 5" with pageCount 10 gives [0, 1, 2, 4]. With allPages checked the
        // list is empty, which the options read as every page.
        options_.pages = somePages->isChecked() ? parsePageRange(rangeEdit->text(), pageCount_) : QList<int>();
        // This line is reached only when both checks passed, since a throw leaves the lambda
        // before the dialog closes.
        QDialog::accept();
    });
}

} // namespace report
