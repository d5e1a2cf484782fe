/*
 * Looks texts up by scanning Lines from the top on every call, so edits to the list count at once
 * and the first of two equal keys wins.
 */
#include "messages/TMessages.h"

#include "errors/HostError.h"

namespace {

// The text of the line whose key is exactly key; false when there is none.
bool findText(const QStringList &lines, const QString &key, QString *text)
{
    for (const QString &line : lines) {
        // Only the first bar separates: "A|b|c" has key "A" and text "b|c". Lines without a bar
        // are skipped, and case and spaces count in the key.
        const qsizetype bar = line.indexOf(QLatin1Char('|'));
        if (bar < 0)
            continue;
        if (QStringView(line).left(bar) == key) {
            if (text)
                *text = line.mid(bar + 1);
            return true;
        }
    }
    return false;
}

} // namespace

TMessages::TMessages(QObject *parent)
    : QObject(parent)
{ }

QString TMessages::Msg(const QString &key) const
{
    QString text;
    if (!findText(Lines, key, &text))
        throw EHostError(QStringLiteral("Mensagem não cadastrada: \"%1\".").arg(key));
    return text;
}

bool TMessages::contains(const QString &key) const
{
    return findText(Lines, key, nullptr);
}

int TMessages::ShowMsg(const QString &key, TMsgDlgType type, TMsgDlgButtons buttons,
                       int helpCtx) const
{
    return MessageDlg(Msg(key), type, buttons, helpCtx);
}
