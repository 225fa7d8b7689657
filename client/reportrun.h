#pragma once

#include <QDate>
#include <QString>

class TDM;
class TfrmMain;
class QWidget;

// The steps every report command shares.

// Loads "reports/<name>" from the program folder into the module's report.
void loadReportTemplate(TDM &dm, const TfrmMain &frmMain, const QString &name);

// "Отчет за период с " start " по " end, in the user's short date format.
QString periodTitle(const QDate &start, const QDate &end);

// Prepares the loaded report and shows it in the modal preview; returns when
// the preview is closed. A missing template or an unreadable one raises
// before anything is shown.
void showReport(TDM &dm, QWidget *owner);

// Moves a directory table to the row whose key a lookup drop-down chose;
// the empty entry moves nothing.
namespace data {
class Dataset;
}
void moveToKey(data::Dataset &table, const QString &keyField, const QVariant &key);
