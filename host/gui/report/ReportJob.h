#pragma once

#include "host_export.h"
#include "report/ReportRowAction.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

class TDataSource;
class TMessages;
class QWidget;

// One output of a report: which definition, which rows, and what the page header and footer name.
struct HOST_EXPORT ReportJob
{
    QString reportCode;
    QString reportsDir;
    TDataSource *source = nullptr;
    // The title when the definition takes it from a field that the rows leave empty.
    QString fallbackTitle;
    // The title the user chose for the report; it prints in place of any other.
    QString chosenTitle;
    // The definition's parameters by name: what the rows were chosen by.
    QHash<QString, QString> parameters;
    QString operatorCode;
    QDateTime printedAt;
    // Holds "Arq_Rel_Err"; the engine's own texts come from messages.
    const TMessages *catalogue = nullptr;
    const TMessages *messages = nullptr;
    QWidget *parent = nullptr;
    // What the preview offers for the row of a line; the other outputs offer nothing.
    QList<ReportRowAction> rowActions;
};
