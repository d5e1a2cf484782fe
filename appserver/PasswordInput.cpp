#include "appserver/PasswordInput.h"

#include "appserver/Administration.h"

#include <QFile>

#include <csignal>
#include <cstdio>
#include <string>

#include <termios.h>
#include <unistd.h>

namespace {

QString firstLine(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes);
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    if (end >= 0)
        text.truncate(end);
    if (text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
}

termios g_saved {};

// Ctrl-C at the prompt must not leave the terminal without echo.
void restoreAndDie(int signal)
{
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

QString readHidden(int fd, const QString &prompt)
{
    std::fputs(prompt.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    tcgetattr(fd, &g_saved);
    termios hidden = g_saved;
    hidden.c_lflag &= tcflag_t(~ECHO);
    hidden.c_lflag |= ECHONL;
    const auto oldInt = std::signal(SIGINT, restoreAndDie);
    const auto oldTerm = std::signal(SIGTERM, restoreAndDie);
    tcsetattr(fd, TCSAFLUSH, &hidden);
    std::string line;
    char c = 0;
    while (::read(fd, &c, 1) == 1 && c != '\n')
        line.push_back(c);
    tcsetattr(fd, TCSAFLUSH, &g_saved);
    std::signal(SIGINT, oldInt);
    std::signal(SIGTERM, oldTerm);
    return firstLine(QByteArray::fromStdString(line));
}

} // namespace

namespace PasswordInput {

QString fromFile(const QString &path)
{
    QFile file;
    bool opened = false;
    if (path == QLatin1String("-")) {
        opened = file.open(stdin, QIODevice::ReadOnly);
    } else {
        file.setFileName(path);
        opened = file.open(QIODevice::ReadOnly);
    }
    if (!opened)
        throw Administration::Refusal(
            QStringLiteral("Arquivo de senha ilegível: %1 (%2).").arg(path, file.errorString()));
    const QString password = firstLine(file.read(64 * 1024));
    if (password.isEmpty())
        throw Administration::Refusal(
            QStringLiteral("O arquivo de senha não tem senha na primeira linha: %1.").arg(path));
    return password;
}

QString fromTerminal(const QString &prompt)
{
    if (!::isatty(STDIN_FILENO))
        throw Administration::Refusal(
            QStringLiteral("Sem terminal para pedir a senha: use --password-file ARQUIVO."));
    const QString first = readHidden(STDIN_FILENO, prompt);
    const QString second = readHidden(STDIN_FILENO, QStringLiteral("Repita a senha: "));
    if (first != second)
        throw Administration::Refusal(QStringLiteral("As senhas digitadas não conferem."));
    return first;
}

} // namespace PasswordInput
