#pragma once

#include "ServerDatabase.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

// What the cost check should find, worked out row by row from the tables with plain loops, as
// a check on the server's set-based query.
struct ExpectedMenu
{
    QString branch;
    QString service;
    double cost = 0;
    std::optional<double> target;
    bool outside = false;
    bool restricted = false;
    bool zeroCostItem = false;

    bool cleared() const { return !outside && !restricted; }
};

// The month's menus; with lastDay, only its days up to that one.
std::vector<ExpectedMenu> expectedMenus(ServerDatabase &database, const QString &central,
                                        int costType, QDate month, QDate lastDay = QDate());
