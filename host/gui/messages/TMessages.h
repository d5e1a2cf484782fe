#pragma once

#include "messages/MessageDlg.h"
#include "host_export.h"

#include <QObject>
#include <QString>
#include <QStringList>

// A screen's message catalogue: lines of a key, "|" and the text. Every text a screen shows is
// looked up here by its key.
class HOST_EXPORT TMessages : public QObject
{
    Q_OBJECT

public:
    explicit TMessages(QObject *parent = nullptr);

    QStringList Lines;

    // The text after the key and "|" of the line whose key is exactly key. An unknown key raises
    // an EHostError naming it (not shown yet, so the guard shows it).
    QString Msg(const QString &key) const;
    bool contains(const QString &key) const;

    // Shows the text of key as a message dialog and returns the modal result (Yes 6, No 7...).
    int ShowMsg(const QString &key, TMsgDlgType type, TMsgDlgButtons buttons,
                int helpCtx = 0) const;
};
