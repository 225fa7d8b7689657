#include "datetimeedit.h"

#include <QCalendarWidget>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QSignalBlocker>

namespace ui {

namespace {

// How many digits fill a section; 0 for a section typed digits cannot fill.
int sectionWidth(QDateTimeEdit::Section section)
{
    switch (section) {
    case QDateTimeEdit::YearSection:
        return 4;
    case QDateTimeEdit::MSecSection:
        return 3;
    case QDateTimeEdit::DaySection:
    case QDateTimeEdit::MonthSection:
    case QDateTimeEdit::HourSection:
    case QDateTimeEdit::MinuteSection:
    case QDateTimeEdit::SecondSection:
        return 2;
    default:
        return 0;
    }
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Separators a user may type between the numbers of a date.
bool isSeparator(QChar c)
{
    return c.isPunct() || c.isSpace() || c.isSymbol();
}

// The drop-down calendar. Qt makes its rows only as tall as the digits, so
// the last row sat on the popup's bottom edge and looked cut; each row gets a
// third of a line more.
class RoomyCalendar : public QCalendarWidget {
public:
    RoomyCalendar() { setVerticalHeaderFormat(NoVerticalHeader); }

    QSize minimumSizeHint() const override
    {
        const QSize bare = QCalendarWidget::minimumSizeHint();
        const int rows = horizontalHeaderFormat() == NoHorizontalHeader ? 6 : 7;
        return {bare.width(), bare.height() + rows * (fontMetrics().height() / 3)};
    }
    QSize sizeHint() const override { return minimumSizeHint(); }
};

} // namespace

DateTimeEdit::DateTimeEdit(QWidget *parent)
    : QDateTimeEdit(parent)
{
    dropTypingOnOutsideChange();
}

DateTimeEdit::DateTimeEdit(const QVariant &value, QMetaType::Type type, QWidget *parent)
    : QDateTimeEdit(value, type, parent)
{
    dropTypingOnOutsideChange();
}

void DateTimeEdit::dropTypingOnOutsideChange()
{
    // A value set from outside (another row, the calendar) replaces what was being typed.
    connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] {
        if (!applying_)
            typing_.reset();
    });
}

bool DateTimeEdit::event(QEvent *event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::FontChange)
        fitWidthToText();
    return QDateTimeEdit::event(event);
}

// A substitute for the designed font may be wider ("13.12.2026 13:00" lost
// its last digit in the card): the picker grows rightwards to its widest
// date, leftwards only as far as the window's edge makes it.
void DateTimeEdit::fitWidthToText()
{
    QWidget *parent = parentWidget();
    if (!parent || parent->layout())
        return; // a layout gives it its size hint itself
    QRect g = geometry();
    const int needed = sizeHint().width();
    if (g.width() >= needed)
        return;
    g.setWidth(needed);
    if (g.right() >= parent->width())
        g.moveRight(parent->width() - 1);
    setGeometry(g);
}

QStringList DateTimeEdit::numbersOf(const QString &typed, int first, bool *ok) const
{
    // Runs of digits, each cut at its section's width.
    QStringList numbers;
    QString run;
    *ok = true;
    for (const QChar c : typed) {
        if (isDigit(c)) {
            run += c;
            const int section = first + int(numbers.size());
            if (section < sectionCount() && run.size() == sectionWidth(sectionAt(section))) {
                numbers << run;
                run.clear();
            }
        } else if (!isSeparator(c)) {
            *ok = false;
            return {};
        } else if (!run.isEmpty()) {
            numbers << run;
            run.clear();
        }
    }
    if (!run.isEmpty())
        numbers << run;
    return numbers;
}

int DateTimeEdit::typingStart(const QString &typed, int first) const
{
    // Day, month and a four-digit year typed from a later section (after a
    // click on the year, or Shift+Tab) still mean that whole date.
    if (first == 0)
        return first;
    bool ok = false;
    const QStringList numbers = numbersOf(typed, 0, &ok);
    Sections typedSections;
    bool fullYear = false;
    for (int i = 0; i < numbers.size() && i < sectionCount(); ++i) {
        typedSections |= sectionAt(i);
        fullYear = fullYear || (sectionAt(i) == YearSection && numbers.at(i).size() == 4);
    }
    const Sections date = DaySection | MonthSection | YearSection;
    return ok && fullYear && (typedSections & date) == date ? 0 : first;
}

QDateTime DateTimeEdit::typedValue(const QString &typed, int first, const QDateTime &base) const
{
    first = typingStart(typed, first);
    bool ok = false;
    const QStringList numbers = numbersOf(typed, first, &ok);
    if (!ok || numbers.isEmpty())
        return {}; // no digits are no date, not the base

    const QDate date = base.date();
    const QTime time = base.time();
    int year = date.year(), month = date.month(), day = date.day();
    int hour = time.hour(), minute = time.minute(), second = time.second(), msec = time.msec();
    bool timeTyped = false;
    for (int i = 0; i < numbers.size() && first + i < sectionCount(); ++i) {
        const QString &n = numbers.at(i);
        const int v = n.toInt();
        const Section section = sectionAt(first + i);
        timeTyped = timeTyped || (section & TimeSections_Mask);
        switch (section) {
        case YearSection:
            // Two digits are a year of this century, as in "1.11.26".
            year = n.size() <= 2 ? 2000 + v : v;
            break;
        case MonthSection: month = v; break;
        case DaySection: day = v; break;
        case HourSection: hour = v; break;
        case MinuteSection: minute = v; break;
        case SecondSection: second = v; break;
        case MSecSection: msec = v; break;
        default: return {};
        }
    }
    // A typed time has no hidden seconds left over from before.
    if (timeTyped && !(displayedSections() & SecondSection))
        second = 0;
    if (timeTyped && !(displayedSections() & MSecSection))
        msec = 0;
    QDateTime out = base;
    out.setDate(QDate(year, month, day));
    out.setTime(QTime(hour, minute, second, msec));
    if (!out.isValid() || out < minimumDateTime() || out > maximumDateTime())
        return {};
    return out;
}

QDateTime DateTimeEdit::pasteBase() const
{
    // An empty box (its minimum shown as the special text) holds no date to keep.
    if (!specialValueText().isEmpty() && dateTime() == minimumDateTime()) {
        QDateTime today = dateTime();
        today.setDate(QDate::currentDate());
        today.setTime(QTime(0, 0));
        return today;
    }
    return dateTime();
}

void DateTimeEdit::startTyping()
{
    QLineEdit *edit = lineEdit();
    const QString shown = edit->text();
    Typing t;
    t.base = pasteBase();
    const bool whole = shown.trimmed().isEmpty() || edit->selectedText() == shown
        || (!specialValueText().isEmpty() && dateTime() == minimumDateTime());
    if (!whole) {
        // From the start of the section the cursor or selection is in.
        int pos = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
        while (pos > 0 && shown.at(pos - 1).isLetterOrNumber())
            --pos;
        t.prefix = shown.left(pos);
        for (int i = 0; i < t.prefix.size(); ++i)
            if (t.prefix.at(i).isLetterOrNumber() && (i == 0 || !t.prefix.at(i - 1).isLetterOrNumber()))
                ++t.first;
    }
    t.before = dateTime();
    typing_ = t;
}

void DateTimeEdit::showTyped()
{
    const QDateTime value = typedValue(typing_->typed, typing_->first, typing_->base);
    const QDateTime target = value.isValid() ? value : typing_->before;
    applying_ = true;
    if (dateTime() != target)
        setDateTime(target);
    applying_ = false;
    if (!typing_)
        return; // the change was refused and the box shows its field again
    QLineEdit *edit = lineEdit();
    const QSignalBlocker blocker(edit);
    const bool whole = typingStart(typing_->typed, typing_->first) == 0;
    edit->setText((whole ? QString() : typing_->prefix) + typing_->typed);
    edit->setCursorPosition(edit->text().size());
}

void DateTimeEdit::finishTyping()
{
    if (!typing_)
        return;
    const QDateTime value = typedValue(typing_->typed, typing_->first, typing_->base);
    const QDateTime before = typing_->before;
    typing_.reset();
    applying_ = true;
    setDateTime(value.isValid() ? value : before); // shows the value's text, changed or not
    applying_ = false;
}

void DateTimeEdit::keyPressEvent(QKeyEvent *event)
{
    if (isReadOnly()) {
        QDateTimeEdit::keyPressEvent(event);
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        finishTyping();
        const QDateTime value = typedValue(QGuiApplication::clipboard()->text().trimmed(), 0, pasteBase());
        if (value.isValid())
            setDateTime(value);
        event->accept();
        return;
    }
    const QString text = event->text();
    const bool plain = !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
    const QChar c = text.size() == 1 ? text.at(0) : QChar();
    if (plain && (isDigit(c) || (typing_ && c.isPrint()))) {
        if (!typing_)
            startTyping();
        if (isDigit(c) || isSeparator(c)) {
            typing_->typed += c;
            showTyped();
        }
        event->accept();
        return;
    }
    if (typing_ && plain && event->key() == Qt::Key_Backspace) {
        typing_->typed.chop(1);
        showTyped();
        event->accept();
        return;
    }
    if (typing_ && event->key() == Qt::Key_Escape) {
        typing_->typed.clear();
        finishTyping();
        event->accept();
        return;
    }
    finishTyping();
    QDateTimeEdit::keyPressEvent(event);
}

void DateTimeEdit::focusOutEvent(QFocusEvent *event)
{
    finishTyping();
    QDateTimeEdit::focusOutEvent(event);
}

void DateTimeEdit::mousePressEvent(QMouseEvent *event)
{
    finishTyping();
    // The calendar drops down only from a click.
    if (calendarPopup() && !roomyCalendar_) {
        setCalendarWidget(new RoomyCalendar);
        roomyCalendar_ = true;
    }
    QDateTimeEdit::mousePressEvent(event);
}

void DateTimeEdit::wheelEvent(QWheelEvent *event)
{
    finishTyping();
    QDateTimeEdit::wheelEvent(event);
}

// Tab leaves the picker like any other field; a date is typed whole, and
// the sections are still reached with the arrow keys or by typing a separator.
bool DateTimeEdit::focusNextPrevChild(bool next)
{
    return QWidget::focusNextPrevChild(next);
}

QValidator::State DateTimeEdit::validate(QString &input, int &pos) const
{
    const QValidator::State state = QDateTimeEdit::validate(input, pos);
    if (state != QValidator::Invalid || typing_)
        return state;
    // A date pasted from the context menu over the whole text.
    const QDateTime value = typedValue(input.trimmed(), 0, pasteBase());
    if (!value.isValid())
        return state;
    input = textFromDateTime(value);
    pos = int(input.size());
    return QValidator::Acceptable;
}

DateEdit::DateEdit(QWidget *parent)
    : DateTimeEdit(QDate(2000, 1, 1), QMetaType::QDate, parent)
{
    setCalendarPopup(true);
    setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
}

} // namespace ui
