#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

// The PostgreSQL role the desktops log in as: it may read the few tables the screens read and
// nothing else, so that a desktop user can neither change the rights and the audit nor read the
// operators' password hashes and sessions.
namespace DesktopRole {

QStringList readableTables();

// Creates the role (with the password that askPassword gives) when it does not exist, or, when
// it does, sets its password if setPassword, and in both cases gives it exactly the rights
// above, taking back any other right on the tables. Raises Administration::Refusal on SQLite,
// on a bad name, on a role that could do more (a superuser, the tables' owner or one of its
// members) and when the connected role may not create roles.
// Returns true when the role was created.
bool apply(const QSqlDatabase &database, const QString &role,
           const std::function<QString()> &askPassword, bool setPassword);

// PostgreSQL's stored form of a SCRAM-SHA-256 password, so that the password itself never
// reaches the database server or its logs.
QByteArray scramVerifier(const QString &password, const QByteArray &salt, int iterations);

} // namespace DesktopRole
