/*
 * Edits a date-time field that may be NULL, which the box represents by its minimum, shown as a
 * blank. redraw maps the row's value onto the box and records it in shown_. User changes come back
 * through dateTimeChanged into write, and updateRecord writes on commit only when the box differs
 * from shown_. The key and mouse handlers keep an empty box from starting at its minimum year.
 */
#include "dbdatetimeedit.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLocale>

namespace ui {

DBDateTimeEdit::DBDateTimeEdit(QWidget *parent)
    : DateTimeEdit(parent), binding_(new FieldBinding(this, [this] { redraw(); }, {}, [this] { updateRecord(); }))
{
    setCalendarPopup(true);
    setDisplayFormat(QLocale().dateTimeFormat(QLocale::ShortFormat));
    // With nullDateTime() as the minimum, value() can recognise an empty box by comparing against
    // minimumDateTime().
    setMinimumDateTime(nullDateTime());
    // The minimum stands for NULL; a blank, since an empty text switches it off.
    setSpecialValueText(QStringLiteral(" "));
    connect(this, &QDateTimeEdit::dateTimeChanged, this, &DBDateTimeEdit::onDateTimeChanged);
    redraw();
}

QDateTime DBDateTimeEdit::nullDateTime()
{
    return QDateTime(QDate(1900, 1, 1), QTime(0, 0));
}

QDateTime DBDateTimeEdit::value() const
{
    // The minimum reads back as an invalid QDateTime, which callers turn into a NULL QVariant.
    return dateTime() == minimumDateTime() ? QDateTime() : dateTime();
}

void DBDateTimeEdit::redraw()
{
    const QVariant v = binding_->value();
    const QDateTime dt = v.isNull() ? QDateTime() : v.toDateTime();
    // A null or unconvertible value shows as the minimum, that is, the blank box.
    const QDateTime target = dt.isValid() ? dt : minimumDateTime();
    if (dateTime() != target)
        setDateTime(target);
    // Read back from the box rather than taken from target, so shown_ matches what the box holds
    // after any clamping to its range.
    shown_ = dateTime();
}

void DBDateTimeEdit::onDateTimeChanged(const QDateTime &)
{
    if (!binding_->isRedrawing())
        binding_->write(value().isValid() ? QVariant(value()) : QVariant());
}

void DBDateTimeEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete && !isReadOnly()) {
        // finishTyping runs before the box is emptied; setting the minimum then fires
        // dateTimeChanged, which writes NULL.
        finishTyping();
        setDateTime(minimumDateTime());
        event->accept();
        return;
    }
    // Stepping an empty box starts from now, not from the year 1900.
    const bool step = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down
        || event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown;
    if (step)
        finishTyping();
    if (step && !isReadOnly() && !value().isValid()) {
        const QDateTime now = QDateTime::currentDateTime();
        // Seconds are dropped: at 14:37:52 the box starts at 14:37:00; the key is consumed, so
        // this first press only fills in the time.
        setDateTime(QDateTime(now.date(), QTime(now.time().hour(), now.time().minute())));
        event->accept();
        return;
    }
    DateTimeEdit::keyPressEvent(event);
}

void DBDateTimeEdit::mousePressEvent(QMouseEvent *event)
{
    // The base handler runs first because it is what may open the calendar popup checked below.
    DateTimeEdit::mousePressEvent(event);
    // The calendar of an empty box would open on January 1900; turn it to
    // today's month without choosing anything.
    if (!value().isValid()) {
        QCalendarWidget *calendar = calendarWidget();
        if (calendar && calendar->isVisible()) {
            const QDate today = QDate::currentDate();
            calendar->setCurrentPage(today.year(), today.month());
        }
    }
}

void DBDateTimeEdit::updateRecord()
{
    // Compared with shown_, so a box untouched since the last redraw writes nothing on commit.
    if (dateTime() != shown_)
        binding_->writeOrRaise(value().isValid() ? QVariant(value()) : QVariant());
}

} // namespace ui
