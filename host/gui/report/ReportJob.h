#pragma once

#include "host_export.h"

#include <QDateTime>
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
    QString operatorCode;
    QDateTime printedAt;
    // Holds "Arq_Rel_Err"; the engine's own texts come from messages.
    const TMessages *catalogue = nullptr;
    const TMessages *messages = nullptr;
    QWidget *parent = nullptr;
};
