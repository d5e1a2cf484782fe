#pragma once

#include <QDate>
#include <QString>

#include <optional>

// A logged-in operator, as a call finds it in SESSAO.
struct Session
{
    QString tokenHash;
    QString operatorCode;
    qint64 expiresAt = 0;
    // The cost type and month of the session's last cost check: a release recomputes with them.
    std::optional<int> checkedCostType;
    QDate checkedMonth;
};
