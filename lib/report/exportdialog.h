#pragma once

#include "exportfile.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace report {

// An export's options: the file, all pages or a range, and whether to open
// the file afterwards. "Ок" checks the range before it closes. One dialog for
// every format: only the title and the file filter differ.
class ExportDialog : public QDialog {
    Q_OBJECT
public:
    ExportDialog(int pageCount, const QString &fileName, QWidget *parent = nullptr,
                 const QString &title = QStringLiteral("Экспорт в PDF"),
                 const QString &filter = QStringLiteral("Документ PDF (*.pdf)"));

    ExportOptions options() const { return options_; }
    bool openAfterExport() const;

    QLineEdit *fileEdit = nullptr;
    QRadioButton *allPages = nullptr;
    QRadioButton *somePages = nullptr;
    QLineEdit *rangeEdit = nullptr;
    QCheckBox *openAfter = nullptr;

    void accept() override;

private:
    int pageCount_;
    ExportOptions options_;
};

} // namespace report
