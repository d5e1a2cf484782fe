#pragma once

#include "release_report_export.h"

#include <QDate>
#include <QString>

class QWidget;
class TClientDataSet;
class TMessages;
class TNetConnection;

// The choices of the check that opened the report, as the release screen holds them.
struct ReleaseSelection
{
    QString central; // the central's code as typed
    QString centralName;
    QString branches; // selection string, "T" for all
    QString services; // selection string, "T" for all
    QString costTypeName; // as the cost-type list shows it
    QDate firstDay; // the month's first and last day
    QDate lastDay;
    QString monthMask; // the month-year mask
    QString flag; // "S" release, "N" block
};

// What the report does through the release screen that opened it: the screen hands it its
// choices as one value, and its connection, its catalogue and the datasets of its last check.
// The report writes only the groups and the selection strings the service hands back.
class RELEASE_REPORT_EXPORT ReleaseScreenLink
{
public:
    virtual ReleaseSelection releaseSelection() const = 0;
    // The service hands the selection strings back by reference: what it leaves in them is the
    // screen's from then on.
    virtual void keepSelections(const QString &branches, const QString &services) = 0;
    virtual QWidget *releaseScreenWidget() = 0;
    virtual TNetConnection &releaseConnection() = 0;
    virtual TMessages &releaseMessages() = 0;
    // The cleared services of the last check.
    virtual TClientDataSet &clearedServices() = 0;
    // The operator groups of the authorization code read for the screen; filled when closed.
    virtual TClientDataSet &informedGroups() = 0;

protected:
    ~ReleaseScreenLink() = default;
};

// The release screen registers itself while it exists; the report raises a clear error when
// none is open.
RELEASE_REPORT_EXPORT void setReleaseScreenLink(ReleaseScreenLink *link);
RELEASE_REPORT_EXPORT ReleaseScreenLink *releaseScreenLink();
