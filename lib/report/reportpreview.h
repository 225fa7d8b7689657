#pragma once

#include "prepared.h"
#include "exporters.h"
#include "pdfexport.h"

#include <QDialog>
#include <QHash>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPageLayout;
class QPrinter;
class QSpinBox;
class QToolBar;
class QToolButton;

namespace report {

class PreviewPages;
class Report;

// Prepares the report and shows it in the modal preview; returns when the
// preview is closed. Errors of preparing are raised before anything shows.
void ShowReport(Report &report, QWidget *parent);

// The modal preview of a prepared report: print, open and save prepared
// reports, export, zoom, find, the page list, page setup and page navigation.
class ReportPreview : public QDialog {
    Q_OBJECT
public:
    ReportPreview(Report &report, QWidget *parent = nullptr);
    ~ReportPreview() override;

    const PreparedReport &shown() const { return *shown_; }
    PreviewPages *pages() const { return pages_; }

    // What the tool bar's commands do, without their file and printer dialogs.
    void openPrepared(const QString &fileName);
    void savePrepared(const QString &fileName) const;
    // Writes the shown report in `format` (an entry of exportFormats()) with a
    // progress window; false when the user cancelled.
    bool exportTo(const ExportFormat &format, const ExportOptions &options, bool openAfter);
    bool exportPdf(const PdfOptions &options, bool openAfter);
    void printTo(QPrinter &printer);
    void applyPageLayout(const QPageLayout &layout);
    // Marks every item containing `text` and moves to the next (or previous)
    // hit after the last one; false when there is none.
    bool find(const QString &text, bool forward = true);

    QToolBar *toolBar = nullptr;
    QAction *actPrint = nullptr;
    QAction *actOpen = nullptr;
    QAction *actSave = nullptr;
    QToolButton *exportButton = nullptr;
    QList<QAction *> exportActions; // one per format, in the menu's order
    QAction *actExportPdf = nullptr;
    QComboBox *zoomBox = nullptr;
    QLineEdit *findEdit = nullptr;
    QAction *actFindNext = nullptr;
    QAction *actFindPrevious = nullptr;
    QAction *actOutline = nullptr;
    QAction *actPageSetup = nullptr;
    QAction *actEdit = nullptr;
    QAction *actFirst = nullptr;
    QAction *actPrevious = nullptr;
    QSpinBox *pageBox = nullptr;
    QLabel *pageCountLabel = nullptr;
    QAction *actNext = nullptr;
    QAction *actLast = nullptr;
    QAction *actQuickPdf = nullptr;
    QListWidget *outline = nullptr;
    QLabel *findStatus = nullptr;

private:
    void buildToolBar();
    void showReport(const PreparedReport *report);
    void applyZoomText(const QString &text);
    void pageChanged(int page);
    void print();
    void open();
    void save();
    void exportWithOptions(const ExportFormat &format);
    void quickPdf();
    void pageSetup();
    QString suggestedFileName(const QString &suffix) const;

    Report &report_;
    const PreparedReport *shown_ = nullptr;
    PreparedReport opened_; // a saved report opened here
    PreviewPages *pages_ = nullptr;
    struct Hit {
        int page;
        int item;
    };
    QString findText_;
    QList<Hit> hits_;
    int hit_ = -1;
};

} // namespace report
