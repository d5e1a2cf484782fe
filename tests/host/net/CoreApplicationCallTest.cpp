// The connection in a program without a GUI: a call that outlasts the wait signs' delay must
// not take the application object for a GUI one.

#include "net/TNetConnection.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

TEST(ProgramWithoutGui, ALongCallAndTheScreenCursorWorkFromACoreApplication)
{
    const int callMs = TNetConnection::waitCursorDelayMs + 50;
    ASSERT_GE(callMs, 300);
    QProcess program;
    program.start(QStringLiteral(CORE_APPLICATION_CALL_BIN), {QString::number(callMs)});
    ASSERT_TRUE(program.waitForFinished(30000)) << program.errorString().toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "it crashed";
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_EQ(program.readAllStandardOutput().trimmed().toStdString(), "ok");
}

} // namespace
