/*
 * Tests a date-time picker widget through real key presses, mouse clicks and the clipboard under a
 * Russian default locale. Each case builds a Window that holds the picker and a button, then calls
 * begin() to move focus into the picker with a chosen selection already made. After that it types
 * or pastes and checks the value twice: once while the picker still has focus, and again after
 * focus moves to the button. Data functions feed typing() and pasting() with the format, the
 * starting value, the way typing starts, the input and the expected result.
 */
#include "datetimeedit.h"
#include "testmain.h"

#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QCalendarWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Date-only rows use kDate. Rows whose time must survive, or be typed in, use kDateTime. typing()
// also expects the final text to equal after.toString(format).
const QString kDate = QStringLiteral("dd.MM.yyyy");
const QString kDateTime = QStringLiteral("dd.MM.yyyy HH:mm");

// A picker in a window of its own with a button to take the focus away.
struct Window {
    QWidget window;
    ui::DateTimeEdit *picker;
    QPushButton *other;

    // The format is set before the value, so the value is laid out in that format. Focus then goes
    // to the button, so that begin() can bring it back with a specific focus reason.
    explicit Window(const QString &format, const QDateTime &value)
    {
        auto *layout = new QVBoxLayout(&window);
        picker = new ui::DateTimeEdit(&window);
        picker->setCalendarPopup(true);
        picker->setDisplayFormat(format);
        picker->setDateTime(value);
        other = new QPushButton(QStringLiteral("другое"), &window);
        layout->addWidget(picker);
        layout->addWidget(other);
        window.show();
        QApplication::setActiveWindow(&window);
        other->setFocus();
    }
    // All text, selection and cursor checks read from the picker's inner QLineEdit.
    QLineEdit *edit() const { return picker->findChild<QLineEdit *>(); }
};

// How the user came to type: the ways a picker's text gets selected.
enum class Start { SelectAll, TabIn, BacktabIn, DayDoubleClicked, MonthClicked };

// Waits until the window is active so that focus changes and events reach the picker. Each case
// checks its starting selection before any typing, so a wrong start fails here rather than as a
// wrong date later.
void begin(Window &w, Start start)
{
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    switch (start) {
    case Start::SelectAll:
        w.picker->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(w.picker, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(w.edit()->selectedText(), w.edit()->text());
        break;
    case Start::TabIn:
        w.picker->setFocus(Qt::TabFocusReason);
        QCOMPARE(w.edit()->selectionStart(), 0);
        break;
    case Start::BacktabIn:
        // Shift+Tab selects the last section.
        w.picker->setFocus(Qt::BacktabFocusReason);
        QVERIFY(w.edit()->selectionStart() > 0);
        break;
    case Start::DayDoubleClicked:
        w.picker->setFocus(Qt::MouseFocusReason);
        // Four pixels from the left edge lands inside the day digits at the start of the text, and
        // the double-click selects that section.
        QTest::mouseDClick(w.edit(), Qt::LeftButton, {}, QPoint(4, w.edit()->height() / 2));
        QCOMPARE(w.edit()->selectionStart(), 0);
        break;
    case Start::MonthClicked: {
        // A click inside the month of "13.12.2026".
        w.picker->setFocus(Qt::MouseFocusReason);
        // In "13.12.2026", position 4 falls between the two month digits. Its cursor rectangle
        // gives the pixel to click. Resetting the cursor to 0 means that only the click can bring
        // it back to 4.
        w.edit()->setCursorPosition(4);
        const QPoint at = w.edit()->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        w.edit()->setCursorPosition(0);
        QTest::mouseClick(w.edit(), Qt::LeftButton, {}, at);
        QCOMPARE(w.edit()->cursorPosition(), 4);
        break;
    }
    }
}

} // namespace

// Needed so that Start can serve as a QTest data column and be read with QFETCH.
Q_DECLARE_METATYPE(Start)

class TestDateTimeEdit : public QObject {
    Q_OBJECT
private slots:
    // Runs once before every slot, so each picker is built under this default locale.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    void typing_data();
    void typing();
    void backspaceAndEscape();
    void pasting_data();
    void pasting();
    void emptyBoxStartsFromToday();
    void tabLeavesThePicker();
    void calendarShowsItsLastRowWhole();
    void shortDatePicker();
};

// Each of the three loop starts gets the same seven rows. Shift+Tab selects the last section, so
// it gets only the rows listed after the loop. "01112026" splits as 01, 11, 2026, and "1.11.26"
// must give the same date as "01.11.2026". The February rows check two things: that day 31 can be
// typed even though February lacks it, and that 29 February is accepted once the year becomes
// 2028, a leap year.
void TestDateTimeEdit::typing_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QDateTime>("before");
    QTest::addColumn<Start>("start");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QDateTime>("after");
    const QDateTime dec(QDate(2026, 12, 13), QTime(10, 15, 37));
    const QDateTime feb(QDate(2026, 2, 13), QTime(0, 0));
    const QDateTime nov1(QDate(2026, 11, 1), QTime(0, 0));
    const QDateTime decDate(dec.date(), QTime(0, 0));
    for (const auto &[name, start] : {std::pair{"all selected", Start::SelectAll}, std::pair{"tabbed in", Start::TabIn},
                                      std::pair{"day double-clicked", Start::DayDoubleClicked}}) {
        const QByteArray n(name);
        QTest::newRow(n + ", dots") << kDate << decDate << start << "01.11.2026" << nov1;
        QTest::newRow(n + ", digits alone") << kDate << decDate << start << "01112026" << nov1;
        QTest::newRow(n + ", short day and year") << kDate << decDate << start << "1.11.26" << nov1;
        QTest::newRow(n + ", a day the shown month lacks")
            << kDate << feb << start << "31.03.2026" << QDateTime(QDate(2026, 3, 31), QTime(0, 0));
        QTest::newRow(n + ", 29 February of another year")
            << kDate << feb << start << "29022028" << QDateTime(QDate(2028, 2, 29), QTime(0, 0));
        QTest::newRow(n + ", date-time keeps its time") << kDateTime << dec << start << "01.11.2026"
                                                        << QDateTime(nov1.date(), dec.time());
        QTest::newRow(n + ", date and time") << kDateTime << dec << start << "01.11.2026 09:05"
                                             << QDateTime(nov1.date(), QTime(9, 5));
    }
    QTest::newRow("shift+tabbed in, dots") << kDate << decDate << Start::BacktabIn << "01.11.2026" << nov1;
    QTest::newRow("shift+tabbed in, digits alone") << kDate << decDate << Start::BacktabIn << "01112026" << nov1;
    QTest::newRow("shift+tabbed in, date-time keeps its time")
        << kDateTime << dec << Start::BacktabIn << "01.11.2026" << QDateTime(nov1.date(), dec.time());
    // With the year selected, "2027" replaces only that section, giving 13.12.2027.
    QTest::newRow("shift+tabbed in, the year alone")
        << kDate << decDate << Start::BacktabIn << "2027" << QDateTime(QDate(2027, 12, 13), QTime(0, 0));
    QTest::newRow("clicked in the month, whole date")
        << kDate << decDate << Start::MonthClicked << "01.11.2026" << nov1;
    // After Tab selects the day, "5" replaces it and the month and year stay, giving 05.12.2026.
    QTest::newRow("the day alone") << kDate << decDate << Start::TabIn << "5" << QDateTime(QDate(2026, 12, 5), QTime(0, 0));
    // There is no 31 February, so the earlier 13.12.2026 must remain.
    QTest::newRow("no such date keeps the value") << kDate << decDate << Start::SelectAll << "31.02.2026" << decDate;
    // Starting in the month, "3.2027" fills the month and year, and the day 13 is kept.
    QTest::newRow("month and year typed from inside the month")
        << kDate << decDate << Start::MonthClicked << "3.2027" << QDateTime(QDate(2027, 3, 13), QTime(0, 0));
    // The letter is dropped and the two ones become day 11, while the month and year stay:
    // 11.12.2026.
    QTest::newRow("letters are no date") << kDate << decDate << Start::SelectAll << "1x1" << QDateTime(QDate(2026, 12, 11), QTime(0, 0));
}

// Real key presses; the value counts while the picker still has the focus
// (the dialogs' "Ок" takes none), and stays when the focus leaves.
void TestDateTimeEdit::typing()
{
    QFETCH(QString, format);
    QFETCH(QDateTime, before);
    QFETCH(Start, start);
    QFETCH(QString, keys);
    QFETCH(QDateTime, after);
    Window w(format, before);
    begin(w, start);
    QTest::keyClicks(w.picker, keys);
    // The value must already have changed before any focus change.
    QCOMPARE(w.picker->dateTime(), after);
    w.other->setFocus(Qt::TabFocusReason);
    QCOMPARE(w.picker->dateTime(), after);
    // The shown text is rewritten in full. For example, "1.11.26" becomes "01.11.2026".
    QCOMPARE(w.edit()->text(), after.toString(format));
}

// Backspace removes the final 5 of "2025", and typing 6 gives 01.11.2026, which is taken at once.
// Escape then returns to 13.12.2026, the value from before typing began, and not to the last value
// taken.
void TestDateTimeEdit::backspaceAndEscape()
{
    const QDateTime before(QDate(2026, 12, 13), QTime(0, 0));
    Window w(kDate, before);
    begin(w, Start::SelectAll);
    QTest::keyClicks(w.picker, "01.11.2025");
    QCOMPARE(w.edit()->text(), QStringLiteral("01.11.2025"));
    QTest::keyClick(w.picker, Qt::Key_Backspace);
    QTest::keyClicks(w.picker, "6");
    QCOMPARE(w.picker->date(), QDate(2026, 11, 1));
    QTest::keyClick(w.picker, Qt::Key_Escape);
    QCOMPARE(w.picker->dateTime(), before);
    QCOMPARE(w.edit()->text(), QStringLiteral("13.12.2026"));
}

void TestDateTimeEdit::pasting_data()
{
    QTest::addColumn<QString>("clipboard");
    // When true, the row uses QLineEdit::paste() instead of Ctrl+V.
    QTest::addColumn<bool>("fromMenu");
    QTest::addColumn<QDate>("after");
    QTest::newRow("with dots, Ctrl+V") << "01.11.2026" << false << QDate(2026, 11, 1);
    // Spaces around the digits must not stop the date from being read.
    QTest::newRow("digits alone, Ctrl+V") << " 01112026 " << false << QDate(2026, 11, 1);
    QTest::newRow("with dots, the menu's Paste") << "01.11.2026" << true << QDate(2026, 11, 1);
    QTest::newRow("digits alone, the menu's Paste") << "01112026" << true << QDate(2026, 11, 1);
    // A word with no digits leaves the date at 13.12.2026.
    QTest::newRow("no date") << "завтра" << false << QDate(2026, 12, 13);
}

void TestDateTimeEdit::pasting()
{
    QFETCH(QString, clipboard);
    QFETCH(bool, fromMenu);
    QFETCH(QDate, after);
    // Pasted text holds only a date, so the time 10:15 must survive both paste paths.
    Window w(kDateTime, QDateTime(QDate(2026, 12, 13), QTime(10, 15)));
    begin(w, Start::SelectAll);
    QGuiApplication::clipboard()->setText(clipboard);
    if (fromMenu)
        w.edit()->paste(); // what the context menu's entry does
    else
        QTest::keyClick(w.picker, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(w.picker->dateTime(), QDateTime(after, QTime(10, 15)));
    w.other->setFocus(Qt::TabFocusReason);
    QCOMPARE(w.picker->dateTime(), QDateTime(after, QTime(10, 15)));
}

// An empty box (the minimum shown as a blank) holds no date to keep.
void TestDateTimeEdit::emptyBoxStartsFromToday()
{
    // The blank special-value text stands for the minimum, so the box starts empty.
    Window w(kDateTime, QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
    w.picker->setMinimumDateTime(QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
    w.picker->setSpecialValueText(QStringLiteral(" "));
    QCOMPARE(w.edit()->text(), QStringLiteral(" "));
    begin(w, Start::TabIn);
    QTest::keyClicks(w.picker, "01112026");
    // Typing into the empty box gives midnight, because there is no earlier time to keep.
    QCOMPARE(w.picker->dateTime(), QDateTime(QDate(2026, 11, 1), QTime(0, 0)));
    w.other->setFocus();

    // Typing taken back leaves the box empty.
    w.picker->setDateTime(w.picker->minimumDateTime());
    begin(w, Start::TabIn);
    QTest::keyClicks(w.picker, "1");
    QTest::keyClick(w.picker, Qt::Key_Backspace);
    // Rubbing out the only typed digit returns the value to the minimum.
    QCOMPARE(w.picker->dateTime(), w.picker->minimumDateTime());
    QTest::keyClicks(w.picker, "1");
    QTest::keyClick(w.picker, Qt::Key_Escape);
    QCOMPARE(w.picker->dateTime(), w.picker->minimumDateTime());
    // Escape also brings back the blank text, not a formatted 01.01.1900.
    QCOMPARE(w.edit()->text(), QStringLiteral(" "));

    w.other->setFocus();
    begin(w, Start::TabIn);
    // A day typed alone into the empty box takes the current month and year. The value is checked
    // only after focus has left.
    QTest::keyClicks(w.picker, "15");
    w.other->setFocus();
    QCOMPARE(w.picker->dateTime(), QDateTime(QDate(QDate::currentDate().year(), QDate::currentDate().month(), 15), QTime(0, 0)));
}

// Tab must move focus on to the button and not to the picker's next section.
void TestDateTimeEdit::tabLeavesThePicker()
{
    Window w(kDate, QDateTime(QDate(2026, 12, 13), QTime(0, 0)));
    begin(w, Start::TabIn);
    QTest::keyClick(w.picker, Qt::Key_Tab);
    QVERIFY(w.other->hasFocus());
}

// Each row of the drop-down calendar has room around its digits, and the
// last one lies inside the popup.
void TestDateTimeEdit::calendarShowsItsLastRowWhole()
{
    Window w(kDate, QDateTime(QDate(2026, 11, 13), QTime(0, 0)));
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    // Four pixels from the right edge at half height is where the click is placed to open the
    // calendar popup.
    QTest::mouseClick(w.picker, Qt::LeftButton, {}, QPoint(w.picker->width() - 4, w.picker->height() / 2));
    QWidget *popup = w.picker->calendarWidget()->window();
    QVERIFY(popup->isVisible());
    auto *view = w.picker->calendarWidget()->findChild<QTableView *>();
    QVERIFY(view);
    // Takes the last model row, which is the bottom row of the month grid.
    const QRect last = view->visualRect(view->model()->index(view->model()->rowCount() - 1, 0));
    // Each row must be at least one and a half times the font height. For example, with 14-pixel
    // digits a row needs at least 21 pixels.
    QVERIFY2(last.height() * 2 >= view->fontMetrics().height() * 3,
             qPrintable(QStringLiteral("row %1, digits %2").arg(last.height()).arg(view->fontMetrics().height())));
    // The bottom edge of the last row must lie inside both the viewport and the popup window, so
    // the row is not cut off.
    QVERIFY(last.bottom() < view->viewport()->height());
    QVERIFY(view->viewport()->mapTo(popup, last.bottomLeft()).y() < popup->height());
    // Closes the popup before the window is destroyed.
    popup->hide();
}

// The date-only picker needs no setup: calendar popup and format are its defaults, and day and
// month get a leading zero.
void TestDateTimeEdit::shortDatePicker()
{
    ui::DateEdit picker;
    QVERIFY(picker.calendarPopup());
    QCOMPARE(picker.displayFormat(), QStringLiteral("dd.MM.yyyy"));
    picker.setDate(QDate(2024, 3, 5));
    QCOMPARE(picker.text(), QStringLiteral("05.03.2024"));
}

TARVESK_TEST_MAIN(TestDateTimeEdit)
#include "tst_datetimeedit.moc"
