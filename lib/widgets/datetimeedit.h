#pragma once

#include <QDateTimeEdit>
#include <optional>

namespace ui {

// The date picker every window uses. Digits typed from a section on replace
// that section and the ones after it: "01.11.2026", "01112026" and
// "1.11.26" over the selected text give 1 November 2026, whatever the shown
// month allows. A run of digits fills one section up to its width, so the
// separators may be left out; a day, month and four-digit year mean that
// date wherever the typing began. Sections not typed keep what the picker shows
// (a date-time keeps its time); an empty box starts from today at 00:00.
// While the digits are typed the box shows them as typed, and the value
// follows them whenever they make a valid date; a pasted date is taken whole.
// Placed at a designed width too narrow for its dates in the fonts in use,
// it widens.
class DateTimeEdit : public QDateTimeEdit {
    Q_OBJECT
public:
    explicit DateTimeEdit(QWidget *parent = nullptr);

    // The value the text typed from section `first` on makes over `base`;
    // invalid when it is no date (or lies outside the picker's range).
    QDateTime typedValue(const QString &typed, int first, const QDateTime &base) const;

protected:
    DateTimeEdit(const QVariant &value, QMetaType::Type type, QWidget *parent);

    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    QValidator::State validate(QString &input, int &pos) const override;

    // Ends the typing under way: the box shows the value it made, or what
    // it showed before when the digits made no date.
    void finishTyping();

private:
    struct Typing {
        int first = 0;       // the section the typing began in
        QString prefix;      // the shown text before that section
        QString typed;
        QDateTime base;      // what the sections not typed are taken from
        QDateTime before;    // the value before the typing
    };

    void dropTypingOnOutsideChange();
    QStringList numbersOf(const QString &typed, int first, bool *ok) const;
    int typingStart(const QString &typed, int first) const;
    void fitWidthToText();
    void startTyping();
    void showTyped();
    QDateTime pasteBase() const;

    std::optional<Typing> typing_;
    bool applying_ = false;
    bool roomyCalendar_ = false;
};

// A date-only picker in the user's short date format with a drop-down calendar.
class DateEdit : public DateTimeEdit {
    Q_OBJECT
public:
    explicit DateEdit(QWidget *parent = nullptr);
};

} // namespace ui
