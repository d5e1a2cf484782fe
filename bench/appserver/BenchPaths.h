#pragma once

#include "core/Variant.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <vector>

class DataPacket;

// The figures both benchmarks print, whatever carries the calls to the server.
namespace BenchPaths {

// The check's aggregate against today's and against a plain scan, for each central.
void aggregates(const QSqlDatabase &database, const std::vector<int> &branchCounts,
                const QString &operatorCode, int runs);

// How the server is called: a check of the central with a flag ("S" or "N") answering its
// payload, and a release of a packet of cleared rows answering the number of menus changed.
struct Calls
{
    std::function<Variant(const QString &flag)> check;
    std::function<int(const DataPacket &cleared)> release;
};

// The check, the block and the release of the central, all of whose menus must be cleared,
// against the aggregate (and a bare UPDATE for the writes) on the same database.
void serverPaths(const QSqlDatabase &database, const QString &central, const QString &operatorCode,
                 const Calls &calls, int runs);

// The release's two parts on this connection: loading the named menus against the scoped
// aggregate, and recording all of them (in a write transaction) against a bare UPDATE.
void releaseParts(const QSqlDatabase &database, const QString &central, const QString &operatorCode,
                  int runs);

} // namespace BenchPaths
