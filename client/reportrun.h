#pragma once

#include <QDate>
#include <QString>

class TDM;
class TfrmMain;
class QWidget;

// The steps every report command shares.

// Loads "reports/<name>" from the program folder into the module's report.
void loadReportTemplate(TDM &dm, const TfrmMain &frmMain, const QString &name);

// The register's printout leaves out the columns the register hides (the
// cost for the role "Пользователь"): their cells, headings and totals.
class ShownRowsReportSource;
void leaveOutHiddenColumns(TDM &dm, const ShownRowsReportSource &source);

// "Отчет за период с " start " по " end, in the user's short date format.
QString periodTitle(const QDate &start, const QDate &end);

// Prepares the loaded report and shows it in the modal preview; returns when
// the preview is closed. A missing template or an unreadable one raises
// before anything is shown.
void showReport(TDM &dm, QWidget *owner);

// A drop-down bound to no field that lists a directory table by `listField`:
// choosing an entry makes that row (by its key) the table's current row; the
// empty entry moves nothing.
namespace data {
class DataSource;
}
namespace ui {
class DBLookupComboBox;
}
void chooseRowsOf(ui::DBLookupComboBox *box, data::DataSource &source, const QString &keyField,
                  const QString &listField);
