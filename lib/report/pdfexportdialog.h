#pragma once

#include "pdfexport.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace report {

// The PDF export's options: the file, all pages or a range, and whether to
// open the file afterwards. "Ок" checks the range before it closes.
class PdfExportDialog : public QDialog {
    Q_OBJECT
public:
    PdfExportDialog(int pageCount, const QString &fileName, QWidget *parent = nullptr);

    PdfOptions options() const { return options_; }
    bool openAfterExport() const;

    QLineEdit *fileEdit = nullptr;
    QRadioButton *allPages = nullptr;
    QRadioButton *somePages = nullptr;
    QLineEdit *rangeEdit = nullptr;
    QCheckBox *openAfter = nullptr;

    void accept() override;

private:
    int pageCount_;
    PdfOptions options_;
};

} // namespace report
