#pragma once

#include "appserver/SqlDialect.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

// Which menus a call is about: a central's branches (all or a list), their services (all or a
// list of service keys), or explicit branch/service pairs from a packet; always only branches
// the operator may work with (OPERFILIAL on the branch or on its central).
struct MenuScope
{
    std::optional<QString> central;
    bool allBranches = true;
    QStringList branches;
    bool allServices = true;
    QList<QPair<QString, QString>> services; // (branch, service)
    QString operatorCode;
};

// Selection strings into a scope; raises MethodRefusal with a clear text for a malformed one.
void setBranchSelection(MenuScope &scope, const QString &selection);
void setServiceSelection(MenuScope &scope, const QString &selection);
// A service key: the branch code in its first four characters, then the service code.
QPair<QString, QString> splitServiceKey(const QString &key);

// The WHERE terms for a scope, with their parameters in order; every code is bound, none spliced:
// a list of codes or of (branch, service) pairs goes as one JSON text.
struct SqlFilter
{
    QString sql; // " AND ..." terms
    QVariantList params;
};
// branchAlias: the FILIAL alias; branchColumn/serviceColumn: the columns naming the menu.
SqlFilter scopeFilter(const SqlDialect &dialect, const MenuScope &scope, const QString &branchAlias,
                      const QString &branchColumn, const QString &serviceColumn);

// A scope's (branch, service) pairs as a table P (CDFILIAL, CDSERVFILI), each pair once, for a
// join to start from: one pass over the list instead of a lookup in it per menu row.
struct SqlSource
{
    QString sql; // a FROM item
    QVariantList params;
};
SqlSource pairsSource(const SqlDialect &dialect, const MenuScope &scope);

inline constexpr int maxSelectionKeys = 10000;
