/*
 * Declares the non-modal find dialog, whose accessors expose its text field, case checkbox and
 * Find button, and whose findNext signal carries the search.
 */
#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace ui {

// The non-modal search over a grid's cells.
class FindDialog : public QDialog {
    Q_OBJECT
public:
    explicit FindDialog(QWidget *parent = nullptr);

    QLineEdit *textEdit() const { return text_; }
    QCheckBox *caseBox() const { return caseSensitive_; }
    QPushButton *findButton() const { return find_; }

signals:
    void findNext(const QString &text, bool caseSensitive);

private:
    QLineEdit *text_;
    QCheckBox *caseSensitive_;
    QPushButton *find_;
};

} // namespace ui
