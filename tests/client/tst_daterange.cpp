/*
 * Tests the date-range dialog, TfrmUslov, which the main window opens with its "Диапазон" action
 * to filter the register rows shown from tarveskQuery. The dialog is modal, so withRangeDialog
 * schedules the test script on a zero timer before triggering the action, and the script runs
 * inside the dialog's own event loop. The script closes the dialog if it is still open, so the
 * trigger call returns. init builds a fixture dated 2024-02-15, inserts five requests on both
 * sides of the March boundaries and signs in; cleanup destroys the fixture, so each test starts
 * fresh.
 */
#include "clientfixture.h"
#include "diapaz.h"
#include "messagerecorder.h"
#include "testmain.h"
#include "testserver.h"
#include "ui_diapaz.h"

#include <QAction>
#include <QtTest>

using namespace testsupport;

namespace {

// Presses "Диапазон", then runs the script in the modal dialog.
void withRangeDialog(TfrmMain &w, std::function<void(TfrmUslov *)> script)
{
    // The zero timer fires only once the modal loop started by the trigger below is running, so
    // the script sees the dialog open.
    QTimer::singleShot(0, &w, [script] {
        auto *d = qobject_cast<TfrmUslov *>(QApplication::activeModalWidget());
        QVERIFY(d);
        script(d);
        // Closing any dialog the script left open ends the modal loop, so the trigger returns even
        // after a refused OK.
        if (d->isVisible())
            d->close(); // the close box
    });
    w.btnDia->trigger();
}

// Types both dates, the first with its dots, the second after a Tab as digits alone.
void chooseAndPressOk(TfrmUslov *d, const QDate &from, const QDate &to)
{
    typeDate(d->form()->startDT, from.toString(QStringLiteral("dd.MM.yyyy")));
    QTest::keyClick(d->form()->startDT, Qt::Key_Tab);
    QVERIFY(d->form()->EndDT->hasFocus());
    // The end date is typed without separators, for example 2024-03-31 as "31032024".
    QTest::keyClicks(d->form()->EndDT, to.toString(QStringLiteral("ddMMyyyy")));
    QTest::mouseClick(d->form()->SpeedButton1, Qt::LeftButton);
}

QStringList shownClients(TDM &dm)
{
    QStringList out;
    for (int r = 0; r < dm.tarveskQuery.rowCount(); ++r)
        out << dm.tarveskQuery.value(r, dm.tarveskQuery.fieldIndex("klient")).toString();
    out.sort();
    return out;
}

} // namespace

class TestDateRange : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { f.reset(); }
    void ranges_data();
    void ranges();
    void closeBoxChangesNothing();
    void reopenShowsStoredRangeAndConnectKeepsIt();
    void failedReopenKeepsDialogOpen();
    void pendingRequestIsPostedFirst();

private:
    std::unique_ptr<ClientFixture> f;
};

void TestDateRange::init()
{
    // With the fixture dated 2024-02-15, the default range is the whole of February 2024, from the
    // 1st to the 29th.
    f = std::make_unique<ClientFixture>(QDate(2024, 2, 15));
    // The rows sit on the edges: the last second of February, the first and last moments of March,
    // the middle of March, and the first moment of April.
    rootConnection("tarvesk")->exec(
        "insert into worktarvesk (datazak, klient) values ('2024-02-29 23:59:59', 'feb'), "
        "('2024-03-01 00:00:00', 'mar1'), ('2024-03-15 12:00:00', 'mar15'), ('2024-03-31 23:59:59', 'mar31'), "
        "('2024-04-01 00:00:00', 'apr')");
    f->signIn(kAdmin, kAdmin);
}

void TestDateRange::ranges_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("clients");
    QTest::newRow("whole March, last evening included")
        << QDate(2024, 3, 1) << QDate(2024, 3, 31) << QStringList{"mar1", "mar15", "mar31"};
    QTest::newRow("one day") << QDate(2024, 3, 15) << QDate(2024, 3, 15) << QStringList{"mar15"};
    QTest::newRow("start after end") << QDate(2024, 3, 31) << QDate(2024, 3, 1) << QStringList{};
}

void TestDateRange::ranges()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, clients);
    // Before any change only the February row falls inside the default range.
    QCOMPARE(shownClients(*f->dm), QStringList{"feb"});
    MessageRecorder boxes;
    bool wasOpen = true;
    withRangeDialog(*f->frmMain, [&](TfrmUslov *d) {
        QCOMPARE(d->form()->startDT->date(), QDate(2024, 2, 1));
        QCOMPARE(d->form()->EndDT->date(), QDate(2024, 2, 29));
        QVERIFY(d->isModal());
        QVERIFY(d->windowFlags() & Qt::WindowStaysOnTopHint);
        chooseAndPressOk(d, from, to);
        wasOpen = d->isVisible();
    });
    // The script records visibility right after OK, so this requires that OK closed the dialog.
    QVERIFY(!wasOpen);
    QVERIFY(boxes.messages().isEmpty());
    QCOMPARE(shownClients(*f->dm), clients);
    // The range is stored as whole days: the start at 00:00 and the end at 23:59:59.999. So one
    // day, 15.03, still takes the 12:00 row, and a start after the end shows no rows without
    // raising a box.
    QCOMPARE(f->frmMain->rangeStart(), QDateTime(from, QTime(0, 0)));
    QCOMPARE(f->frmMain->rangeEnd(), QDateTime(to, QTime(23, 59, 59, 999)));
}

void TestDateRange::closeBoxChangesNothing()
{
    withRangeDialog(*f->frmMain, [&](TfrmUslov *d) {
        d->form()->startDT->setDate(QDate(2024, 3, 1));
        // Return presses no button; the helper then closes the dialog with the close box, which
        // must leave both the range and the register unchanged.
        QTest::keyClick(d, Qt::Key_Return); // presses nothing
    });
    QCOMPARE(f->frmMain->rangeStart(), QDateTime(QDate(2024, 2, 1), QTime(0, 0)));
    QCOMPARE(shownClients(*f->dm), QStringList{"feb"});
}

void TestDateRange::reopenShowsStoredRangeAndConnectKeepsIt()
{
    withRangeDialog(*f->frmMain, [&](TfrmUslov *d) { chooseAndPressOk(d, QDate(2024, 3, 2), QDate(2024, 4, 1)); });
    withRangeDialog(*f->frmMain, [&](TfrmUslov *d) {
        // A reopened dialog starts from the stored range, not from the default month.
        QCOMPARE(d->form()->startDT->date(), QDate(2024, 3, 2));
        QCOMPARE(d->form()->EndDT->date(), QDate(2024, 4, 1));
    });
    f->connect(signInAs(kAdmin, kAdminPassword));
    // After reconnecting, the range 2024-03-02 to 2024-04-01 still applies: mar1 drops out and
    // apr, at 00:00 on April 1, comes in.
    QCOMPARE(shownClients(*f->dm), (QStringList{"apr", "mar15", "mar31"}));
}

void TestDateRange::failedReopenKeepsDialogOpen()
{
    MessageRecorder boxes;
    bool stillOpen = false;
    withRangeDialog(*f->frmMain, [&](TfrmUslov *d) {
        // Renaming the table makes the register's requery fail.
        rootConnection()->exec("RENAME TABLE tarvesk.worktarvesk TO tarvesk.worktarvesk_away");
        chooseAndPressOk(d, QDate(2024, 3, 1), QDate(2024, 3, 31));
        stillOpen = d->isVisible();
        // The new range is kept even though the requery failed and the query stayed closed.
        QCOMPARE(f->frmMain->rangeStart(), QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
        QVERIFY(!f->dm->tarveskQuery.isOpen());
        rootConnection()->exec("RENAME TABLE tarvesk.worktarvesk_away TO tarvesk.worktarvesk");
        // Once the table is back, pressing OK again reloads the register and closes the dialog;
        // the box count below shows only the first failure raised a box.
        QTest::mouseClick(d->form()->SpeedButton1, Qt::LeftButton); // again, now it works
    });
    QVERIFY(stillOpen);
    QCOMPARE(boxes.messages().size(), 1);
    QVERIFY2(boxes.texts().first().contains("worktarvesk"), qPrintable(boxes.texts().first()));
    QCOMPARE(shownClients(*f->dm), (QStringList{"mar1", "mar15", "mar31"}));
}

void TestDateRange::pendingRequestIsPostedFirst()
{
    // The appended row is not yet posted; choosing a range posts it first, so it is stored once
    // and, dated March 5, appears in the March list.
    f->dm->tarveskQuery.append();
    f->dm->tarveskQuery.setFieldValue("klient", "typed");
    f->dm->tarveskQuery.setFieldValue("datazak", QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
    withRangeDialog(*f->frmMain, [&](TfrmUslov *d) { chooseAndPressOk(d, QDate(2024, 3, 1), QDate(2024, 3, 31)); });
    QCOMPARE(scalar("select count(*) from tarvesk.worktarvesk where klient = 'typed'").toInt(), 1);
    QCOMPARE(shownClients(*f->dm), (QStringList{"mar1", "mar15", "mar31", "typed"}));
}

TARVESK_TEST_MAIN(TestDateRange)
#include "tst_daterange.moc"
