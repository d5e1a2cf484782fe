#pragma once

#include "appserver/SqlDialect.h"

#include <QSqlDatabase>

// Rolls back unless committed, so that an exception anywhere in a write leaves nothing behind.
class WriteTransaction
{
public:
    WriteTransaction(const QSqlDatabase &database, const SqlDialect &dialect);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction &) = delete;
    WriteTransaction &operator=(const WriteTransaction &) = delete;

    void commit();

private:
    QSqlDatabase m_database;
    bool m_open = false;
};
