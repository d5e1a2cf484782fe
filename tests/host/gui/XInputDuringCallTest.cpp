// Input of a real X display given while a call waits: the X server queues it for the
// application like any click, so this is where input held back would come out after the call.

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// An Xvfb of its own, on the display number it picks itself.
class VirtualDisplay
{
public:
    VirtualDisplay()
    {
        m_server.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"),
                        QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("800x600x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp")});
        QByteArray number;
        while (m_server.waitForReadyRead(10000)) {
            number += m_server.readAllStandardOutput();
            if (number.contains('\n'))
                break;
        }
        m_display = QStringLiteral(":%1").arg(QString::fromLatin1(number.trimmed()));
        m_ok = !number.trimmed().isEmpty();
    }
    ~VirtualDisplay()
    {
        m_server.terminate();
        m_server.waitForFinished(5000);
    }
    bool ok() const { return m_ok; }
    QString display() const { return m_display; }

private:
    QProcess m_server;
    QString m_display;
    bool m_ok = false;
};

TEST(XInputDuringCall, AClickGivenDuringTheWaitIsNeverCarriedOut)
{
    VirtualDisplay display;
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display.display());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(X_INPUT_DURING_CALL_BIN), {});
    ASSERT_TRUE(probe.waitForFinished(60000));
    const QString output = QString::fromUtf8(probe.readAllStandardOutput());
    ASSERT_EQ(probe.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    const QRegularExpressionMatch counts =
        QRegularExpression(QStringLiteral("without call (\\d+)\\nduring call (\\d+)"))
            .match(output);
    ASSERT_TRUE(counts.hasMatch()) << output.toStdString();
    EXPECT_EQ(counts.captured(1).toInt(), 1) << "the same click works when no call waits";
    EXPECT_EQ(counts.captured(2).toInt(), 0) << "the click given during the call acted";
}

} // namespace
