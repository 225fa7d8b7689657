#pragma once

#include "fixeddialog.h"
#include <memory>

namespace Ui {
class TfrmParamtr;
}
class QLineEdit;

// The five settings of connect.ini. Only edits the file: the connection
// takes them at the next connect. Hidden when it closes.
class TfrmParamtr : public ui::FixedDialog {
    Q_OBJECT
public:
    // `programFolder` holds connect.ini.
    TfrmParamtr(const QString &programFolder, QWidget *parent);
    ~TfrmParamtr() override;

    void EdtservChange();
    void EdtportChange();
    void EdtusrChange();
    void EdtpasChange();
    void EdtbasChange();
    void btnOkClick();
    void btnNoClick();

    Ui::TfrmParamtr *form() { return ui.get(); }

    // Set by any change of a field since the dialog was shown; only then does "Ок" write.
    bool paramsChanged = false;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void FormShow();

    std::unique_ptr<Ui::TfrmParamtr> ui;
    QString folder_;
};
