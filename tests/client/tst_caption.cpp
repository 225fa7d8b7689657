// Captions as the X server holds them, read by xprop, not by our own code.
#include "application.h"
#include "main.h"
#include "startup.h"

#include <QProcess>
#include <QtTest>

class TestCaption : public QObject {
    Q_OBJECT
private slots:
    void mainWindowCaptionIsExact();
};

void TestCaption::mainWindowCaptionIsExact()
{
    // Only the xcb platform gives a real X window id that xprop can read; offscreen and other
    // platforms skip the test.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs a real X display");
    TfrmMain window;
    window.show();
    // Waiting for exposure makes sure the window is mapped, so its name property is on the server
    // before xprop asks for it.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QProcess xprop;
    xprop.start("xprop", {"-id", QString::number(window.winId()), "_NET_WM_NAME"});
    // xprop prints one line in the form NAME(TYPE) = value; trimmed() drops its newline before the
    // exact comparison.
    QVERIFY(xprop.waitForFinished(10000));
    QCOMPARE(QString::fromUtf8(xprop.readAllStandardOutput()).trimmed(),
             QStringLiteral("_NET_WM_NAME(UTF8_STRING) = \"Тарвеск [%s]\""));
}

int main(int argc, char *argv[])
{
    ui::Application app(argc, argv);
    prepareApplication(app);
    TestCaption tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_caption.moc"
