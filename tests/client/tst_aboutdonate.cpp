/*
 * Tests the about dialog and the donation dialog that the main window's actions open. openedBy
 * triggers an action and returns the one dialog it added. verifyFrame checks title, fixed size,
 * modelessness and placement over the main window. UrlRecorder swaps the desktop's URL handler, so
 * link clicks are collected instead of opened. donateLink also resets the static
 * TfrmPay::purseKind, which otherwise carries a purse choice from one dialog to the next.
 */
#include "about.h"
#include "clientfixture.h"
#include "desktop.h"
#include "messagerecorder.h"
#include "paymon.h"
#include "testmain.h"
#include "testserver.h"
#include "vxod.h"

#include "ui_about.h"
#include "ui_paymon.h"

#include <QAction>
#include <QPointer>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QtTest>

#include <mysql.h>

using namespace testsupport;

namespace {

// Catches the links handed to the desktop while it lives.
class UrlRecorder {
public:
    UrlRecorder()
    {
        // setUrlHandler hands back the handler it replaced; the destructor puts that one back when
        // the recorder leaves scope.
        previous_ = ui::setUrlHandler([this](const QUrl &url) { urls << url; });
    }
    ~UrlRecorder() { ui::setUrlHandler(std::move(previous_)); }
    QList<QUrl> urls;

private:
    ui::UrlHandler previous_;
};

// The dialog the action just opened: the newest of its kind on the main window.
template <class Dialog>
Dialog *openedBy(TfrmMain &frmMain, QAction *action)
{
    // Counting before and after demands exactly one new direct child; no new dialog, or more than
    // one, or one never exposed, gives null. The last one found is taken as the newest.
    const int before = frmMain.findChildren<Dialog *>(Qt::FindDirectChildrenOnly).size();
    action->trigger();
    const auto dialogs = frmMain.findChildren<Dialog *>(Qt::FindDirectChildrenOnly);
    if (dialogs.size() != before + 1 || !QTest::qWaitForWindowExposed(dialogs.last()))
        return nullptr;
    return dialogs.last();
}

void verifyFrame(QDialog *d, const QString &title, QSize size, QWidget *over)
{
    QCOMPARE(d->windowTitle(), title);
    QVERIFY(d->isVisible());
    QVERIFY(!d->isModal());
    QCOMPARE(d->minimumSize(), size);
    QCOMPARE(d->maximumSize(), size);
    // Centres within 40 pixels of each other, summed over x and y, count as placed over the other
    // widget.
    QVERIFY((d->geometry().center() - over->geometry().center()).manhattanLength() <= 40);
}

QStringList versionLines(TfrmAbout *about)
{
    return {about->form()->Label9->text(), about->form()->Label10->text()};
}

// The captions the two labels have before any connection; the connected text differs, with a blank
// before the colon.
const QStringList designVersionLines{"Версия клиента: ", "Версия сервера:"};

void click(QWidget *w)
{
    QTest::mouseClick(w, Qt::LeftButton);
}

} // namespace

class TestAboutDonate : public QObject {
    Q_OBJECT
private slots:
    void aboutBeforeConnecting();
    void aboutShowsVersionsOnlyWhileConnected();
    void aboutLinks();

    void donateDialog();
    void donateLink_data();
    void donateLink();
};

void TestAboutDonate::aboutBeforeConnecting()
{
    ClientFixture f;
    auto *about = openedBy<TfrmAbout>(*f.frmMain, f.frmMain->N14);
    QVERIFY(about);
    verifyFrame(about, "Информация", {432, 307}, f.frmMain.get());
    // A failed QCOMPARE inside verifyFrame returns only from verifyFrame, so the test checks for
    // the failure itself before going on.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(versionLines(about), designVersionLines);
    const Ui::TfrmAbout *ui = about->form();
    QCOMPARE(ui->Label2->text(), QStringLiteral("Программа Тарвеск\nсетевая"));
    QCOMPARE(ui->Label6->text(), QStringLiteral("Версия: 0.0.1.0"));
    QCOMPARE(ui->lbl1->text(), ui->Label6->text());
    QCOMPARE(ui->Label3->text(), QStringLiteral("\n\nПо вопросам ошибок и доработок пишите на e-mail: "));
    QCOMPARE(ui->Label1->text(), QStringLiteral("Программа использует СУБД MySQL"));
    QCOMPARE(ui->Label7->text(), QStringLiteral("Новые версии и обновления : "));
    QVERIFY(ui->Label5->text().startsWith(QStringLiteral("Разработчик: ")));
    QVERIFY(!ui->Image1->pixmap().isNull());
    // The grey copy is drawn first, so the black one stands over it as a shadow.
    QVERIFY(ui->Panel1->children().indexOf(ui->lbl1) < ui->Panel1->children().indexOf(ui->Label6));
    // The shadow copy sits 3 pixels to the right of the label it shadows and 1 pixel above it.
    QCOMPARE(ui->lbl1->pos() - ui->Label6->pos(), QPoint(3, -1));
}

// Filled on show, from the connection as it is then; a dialog keeps what it showed.
void TestAboutDonate::aboutShowsVersionsOnlyWhileConnected()
{
    ClientFixture f;
    f.signIn(kAdmin, kAdmin);
    auto *signedIn = openedBy<TfrmAbout>(*f.frmMain, f.frmMain->N14);
    QVERIFY(signedIn);

    // The server's own word for its version, and the client library's.
    const QRegularExpressionMatch m =
            QRegularExpression(R"(^(\d+)\.(\d+)\.(\d+))").match(scalar("select version()").toString());
    QVERIFY(m.hasMatch());
    // Only the three leading numbers are kept, and toInt drops leading zeros, so a reply like
    // "10.06.2-x" becomes "10.6.2".
    const QString server = QStringLiteral("%1.%2.%3").arg(m.captured(1).toInt()).arg(m.captured(2).toInt()).arg(m.captured(3).toInt());
    const QString client = QString::fromLatin1(mysql_get_client_info());
    QVERIFY(!client.isEmpty());
    QCOMPARE(versionLines(signedIn), (QStringList{"Версия клиента : " + client, "Версия сервера : " + server}));

    // A cancelled sign-in closes the connection: a new dialog shows the design captions.
    f.connect([](TfrmLogin *login) { login->SpeedButton2Click(); });
    QVERIFY(!f.dm->UniMySql.isOpen());
    auto *afterCancel = openedBy<TfrmAbout>(*f.frmMain, f.frmMain->N14);
    QVERIFY(afterCancel);
    QCOMPARE(versionLines(afterCancel), designVersionLines);
    QCOMPARE(versionLines(signedIn).first(), "Версия клиента : " + client);

    // "ОК" hides the dialog it is in, and only that one; it stays in memory.
    QPointer<TfrmAbout> alive = signedIn;
    click(signedIn->form()->SpeedButton1);
    // QPointer turns null if the click deleted the dialog, so this tells hiding apart from
    // destruction.
    QVERIFY(alive && signedIn->isHidden());
    QVERIFY(afterCancel->isVisible());
    afterCancel->close();
    QVERIFY(afterCancel->isHidden());
}

void TestAboutDonate::aboutLinks()
{
    ClientFixture f;
    auto *about = openedBy<TfrmAbout>(*f.frmMain, f.frmMain->N14);
    // Made after the dialog opened, so only the clicks below are caught.
    UrlRecorder desktop;
    QCOMPARE(about->form()->Label4->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(about->form()->Label8->cursor().shape(), Qt::PointingHandCursor);
    click(about->form()->Label4);
    click(about->form()->Label8);
    // Neither a right click on a link nor a click on the plain Label3 may open anything; the
    // expected list holds only the two left clicks on links.
    QTest::mouseClick(about->form()->Label4, Qt::RightButton);
    click(about->form()->Label3);
    QCOMPARE(desktop.urls,
             (QList<QUrl>{QUrl("mailto:support@tarvesk.example?subject=Программа%20Тарвеск%20сетевая"
                               "&Body=Укажите%20версию%20программы:"),
                          QUrl("http://tarvesk.example/")}));
    // The subject travels percent-encoded; fully decoded, it gives back the program name with its
    // blanks.
    QCOMPARE(QUrlQuery(desktop.urls.first()).queryItemValue("subject", QUrl::FullyDecoded),
             QStringLiteral("Программа Тарвеск сетевая"));
    QVERIFY(about->isVisible());
}

void TestAboutDonate::donateDialog()
{
    ClientFixture f;
    auto *pay = openedBy<TfrmPay>(*f.frmMain, f.frmMain->G1);
    QVERIFY(pay);
    verifyFrame(pay, "Поддержать", {234, 169}, f.frmMain.get());
    if (QTest::currentTestFailed())
        return;
    const Ui::TfrmPay *ui = pay->form();
    // Each purse caption is a letter and twelve digits; the digits themselves are not pinned here.
    QVERIFY(QRegularExpression("^R\\d{12}$").match(ui->RB1->text()).hasMatch());
    QVERIFY(QRegularExpression("^Z\\d{12}$").match(ui->RB2->text()).hasMatch());
    // No purse is checked when the dialog opens.
    QVERIFY(!ui->RB1->isChecked() && !ui->RB2->isChecked());
    QCOMPARE(ui->edtsum->text(), QStringLiteral("10"));
    QCOMPARE(pay->focusWidget(), ui->edtsum);
    // The link button takes no focus, so Tab from the amount goes straight to the first purse.
    QCOMPARE(ui->SpeedButton1->focusPolicy(), Qt::NoFocus);
    QTest::keyClick(ui->edtsum, Qt::Key_Tab);
    QCOMPARE(pay->focusWidget(), ui->RB1);
    // Each trigger opens another dialog instead of raising the one already open.
    TfrmPay *second = openedBy<TfrmPay>(*f.frmMain, f.frmMain->G1);
    QVERIFY(second && second != pay);
}

void TestAboutDonate::donateLink_data()
{
    QTest::addColumn<QStringList>("steps"); // radio buttons clicked in order; "new" opens a new dialog
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("link"); // empty: nothing is opened

    // Every expected link ends with these two parameters, after the purse, amount and description.
    const QString tail = "&BringToFront=Y&ExecEvenKeeperIsOffline=Y";
    const QString wmr = "wmk:payto?Purse=" + TfrmPay::wmrPurse;
    const QString wmz = "wmk:payto?Purse=" + TfrmPay::wmzPurse;
    // With purseKind reset and no purse clicked, pressing the button opens nothing.
    QTest::newRow("no click since start") << QStringList{} << "10" << QString();
    QTest::newRow("WMR, 10") << QStringList{"RB1"} << "10"
                             << wmr + "&Amount=10&Desc=Пожертвовать 10 WMR" + tail;
    QTest::newRow("WMZ then WMR") << QStringList{"RB2", "RB1"} << "10"
                                  << wmr + "&Amount=10&Desc=Пожертвовать 10 WMR" + tail;
    QTest::newRow("WMR then WMZ") << QStringList{"RB1", "RB2"} << "5"
                                  << wmz + "&Amount=5&Desc=Пожертвовать 5 WMZ" + tail;
    // A purse chosen in a closed dialog still applies in the new one, even though its buttons show
    // nothing checked.
    QTest::newRow("purse carried into a new dialog") << QStringList{"RB1", "new"} << "10"
                                                     << wmr + "&Amount=10&Desc=Пожертвовать 10 WMR" + tail;
    // An empty amount still opens the link, leaving Amount empty and two blanks together in the
    // description.
    QTest::newRow("empty amount") << QStringList{"RB2"} << ""
                                  << wmz + "&Amount=&Desc=Пожертвовать  WMZ" + tail;
    // The '&' and '=' in the amount are percent-encoded, so the typed text cannot add a Purse
    // parameter of its own.
    QTest::newRow("amount with keys of its own") << QStringList{"RB1"} << "10&Purse=Z1"
                                                 << wmr + "&Amount=10%26Purse%3DZ1&Desc=Пожертвовать 10%26Purse%3DZ1 WMR" + tail;
    // The blank and the letters are percent-encoded in both Amount and Desc, while the
    // description's own blank stays as it is.
    QTest::newRow("amount with a blank and letters") << QStringList{"RB2"} << "10 руб"
                                                     << wmz + "&Amount=10%20%D1%80%D1%83%D0%B1&Desc=Пожертвовать "
                                                              "10%20%D1%80%D1%83%D0%B1 WMZ" + tail;
}

void TestAboutDonate::donateLink()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, amount);
    QFETCH(QString, link);
    ClientFixture f;
    // purseKind is static and shared by every TfrmPay, so an earlier row or test could otherwise
    // leave a purse chosen.
    TfrmPay::purseKind = 0; // as at program start
    auto *pay = openedBy<TfrmPay>(*f.frmMain, f.frmMain->G1);
    for (const QString &step : steps) {
        if (step == "new") {
            pay->close();
            pay = openedBy<TfrmPay>(*f.frmMain, f.frmMain->G1);
            QVERIFY(!pay->form()->RB1->isChecked() && !pay->form()->RB2->isChecked());
        } else {
            // Each step is a radio button's object name.
            click(pay->findChild<QRadioButton *>(step));
        }
    }
    // Set directly instead of typed, so the field holds exactly the row's amount.
    pay->form()->edtsum->setText(amount);

    UrlRecorder desktop;
    click(pay->form()->SpeedButton1);
    // An empty link in the row means no URL at all may reach the desktop.
    QCOMPARE(desktop.urls, link.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(link)});
    QVERIFY(pay->isVisible());
    if (link.isEmpty())
        return;
    // Whatever was typed stays one value: the purse is the dialog's own.
    const QUrlQuery query(desktop.urls.first());
    // Exactly one Purse value, and it is the purse named in the expected link.
    QCOMPARE(query.allQueryItemValues("Purse"), QStringList{link.contains("Purse=R") ? TfrmPay::wmrPurse : TfrmPay::wmzPurse});
    // Decoded, the amount equals what the field held, so the encoding loses nothing.
    QCOMPARE(query.queryItemValue("Amount", QUrl::FullyDecoded), amount);
}

TARVESK_TEST_MAIN(TestAboutDonate)
#include "tst_aboutdonate.moc"
