/*
 * Reads a password from a file, from standard input or from a terminal with echo off, and raises a
 * refusal when it gets none it can use. Both ways share one rule for where a line ends, so a
 * password typed at the prompt equals the same one kept in a file. The terminal way hides input
 * through a scoped object that saves the settings, changes them and puts them back, also when a
 * signal ends the process.
 */
#include "appserver/PasswordInput.h"

#include "appserver/Administration.h"

#include <QFile>

#include <csignal>
#include <cstdio>
#include <string>

#include <termios.h>
#include <unistd.h>

namespace {

// Cuts at the first line feed and then drops one carriage return, so "abc\r\ndef" gives "abc".
// Other spaces stay, since they may belong to the password.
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

// Global because a signal handler receives nothing but the signal number; hence only one
// HiddenInput may exist at a time.
termios g_saved {};

// Ctrl-C at the prompt must not leave the terminal without echo.
void restoreAndDie(int signal)
{
    tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
    // With the default action back in place, raising the signal again ends the process by that
    // signal, which its parent can then see.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Echo is off from before the first prompt to after the last answer, and what the user typed
// ahead is kept: nothing typed after a prompt is ever shown or thrown away.
class HiddenInput
{
public:
    explicit HiddenInput(int fd)
        : m_fd(fd)
    {
        // The settings are saved before the handlers are installed, and the handlers before echo
        // goes off, so an interrupt in between restores real values. ECHONL still shows the Enter
        // key's line break.
        tcgetattr(fd, &g_saved);
        termios hidden = g_saved;
        hidden.c_lflag &= tcflag_t(~ECHO);
        hidden.c_lflag |= ECHONL;
        m_oldInt = std::signal(SIGINT, restoreAndDie);
        m_oldTerm = std::signal(SIGTERM, restoreAndDie);
        tcsetattr(fd, TCSANOW, &hidden);
    }
    ~HiddenInput()
    {
        tcsetattr(m_fd, TCSANOW, &g_saved);
        std::signal(SIGINT, m_oldInt);
        std::signal(SIGTERM, m_oldTerm);
    }
    HiddenInput(const HiddenInput &) = delete;
    HiddenInput &operator=(const HiddenInput &) = delete;

    QString read(const QString &prompt) const
    {
        std::fputs(prompt.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        std::string line;
        char c = 0;
        // One byte at a time, so nothing past the line feed is taken from the next answer.
        while (::read(m_fd, &c, 1) == 1 && c != '\n')
            line.push_back(c);
        return firstLine(QByteArray::fromStdString(line));
    }

private:
    int m_fd;
    void (*m_oldInt)(int) = nullptr;
    void (*m_oldTerm)(int) = nullptr;
};

} // namespace

namespace PasswordInput {

bool openInput(QFile &file, const QString &path)
{
    if (path == QLatin1String("-"))
        return file.open(stdin, QIODevice::ReadOnly);
    file.setFileName(path);
    return file.open(QIODevice::ReadOnly);
}

QString fromFile(const QString &path)
{
    QFile file;
    if (!openInput(file, path))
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
    QString first;
    QString second;
    {
        // The inner scope restores the terminal before the answers are compared and a refusal may
        // be thrown.
        const HiddenInput input(STDIN_FILENO);
        first = input.read(prompt);
        second = input.read(QStringLiteral("Repita a senha: "));
    }
    if (first != second)
        throw Administration::Refusal(QStringLiteral("As senhas digitadas não conferem."));
    return first;
}

} // namespace PasswordInput
